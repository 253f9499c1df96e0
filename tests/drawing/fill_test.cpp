// fill_test.cpp -- the image path's fill against OpenGL's own drawing of the same mesh, pixel
// for pixel: meshes of randomly subdivided cells with colours beyond [0, 1], every trace size,
// grid steps 1 to 32, odd windows, mappings whose shift pushes the mesh past the window's
// edges (so that OpenGL clips), the sample points, both row orders of the rasteriser's
// buffers; and the fills of each instruction set against each other
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "drawing/drawing.h"
#include "drawing/fill.h"
#include "tests/support/gl_context.h"

namespace {

const float background[3] = {200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f};

// A mesh as the sampler leaves one: cells of the grid, each a quad or split into quarters at
// random down to single pixels, corners shared between neighbours.
struct TestMesh {
    std::vector<int32_t> positions;
    std::vector<float> colours;
    std::vector<uint32_t> quads;

    Mesh view() const
    {
        return Mesh{positions.data(), colours.data(), quads.data(),
                    static_cast<int>(quads.size()),
                    static_cast<int>(positions.size() / positionComponents)};
    }
};

class MeshMaker {
public:
    MeshMaker(int traceWidth, unsigned seed)
        : columns(traceWidth + 1), random(seed)
    {
    }

    void addCell(TestMesh& mesh, int column, int row, int size)
    {
        if (size > 1 && std::uniform_int_distribution<int>(0, 2)(random) == 0) {
            const int h = size / 2;
            addCell(mesh, column, row, h);
            addCell(mesh, column + h, row, h);
            addCell(mesh, column, row + h, h);
            addCell(mesh, column + h, row + h, h);
            return;
        }
        const int corners[4][2] = {
            {column, row}, {column + size, row}, {column + size, row + size}, {column, row + size}};
        for (const auto& corner : corners)
            mesh.quads.push_back(vertexAt(mesh, corner[0], corner[1]));
    }

private:
    uint32_t vertexAt(TestMesh& mesh, int column, int row)
    {
        const int key = column + row * columns;
        auto held = slots.find(key);
        if (held != slots.end())
            return held->second;
        const uint32_t slot = static_cast<uint32_t>(mesh.positions.size() / 2);
        mesh.positions.push_back(column);
        mesh.positions.push_back(row);
        // Colours as the tracer makes them: unclamped, highlights above 1.
        std::uniform_real_distribution<float> colour(-0.1f, 1.6f);
        for (int k = 0; k < 3; k++)
            mesh.colours.push_back(colour(random));
        slots.emplace(key, slot);
        return slot;
    }

    int columns;
    std::mt19937 random;
    std::unordered_map<int, uint32_t> slots;
};

TestMesh meshFor(int traceWidth, int traceHeight, int gridStep, unsigned seed)
{
    TestMesh mesh;
    MeshMaker maker(traceWidth, seed);
    for (int row = 0; row < traceHeight - gridStep; row += gridStep)
        for (int column = 0; column < traceWidth - gridStep; column += gridStep)
            maker.addCell(mesh, column, row, gridStep);
    return mesh;
}

struct FillCase {
    int traceWidth, traceHeight;
    int gridStep;
    int shift;  // of the mapping; more than half the grid step pushes the mesh off the window
    int windowWidth, windowHeight;
    bool points;
    bool framebufferObject;  // rows from the bottom; else the context's own buffer, from the top
};

void PrintTo(const FillCase& c, std::ostream* out)
{
    *out << c.traceWidth << "x" << c.traceHeight << " grid " << c.gridStep << " shift " << c.shift
         << " in " << c.windowWidth << "x" << c.windowHeight << (c.points ? " points" : "")
         << (c.framebufferObject ? " (framebuffer object)" : " (window buffer)");
}

// A framebuffer object of the window's size, or the context's own buffer when its size is
// the window's.
class Target {
public:
    explicit Target(const FillCase& c)
    {
        if (!c.framebufferObject)
            return;
        glGenRenderbuffers(2, buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, c.windowWidth, c.windowHeight);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, c.windowWidth, c.windowHeight);
        glGenFramebuffers(1, &frameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    }
    ~Target()
    {
        if (frameBuffer == 0)
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &frameBuffer);
        glDeleteRenderbuffers(2, buffers);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

private:
    GLuint frameBuffer = 0;
    GLuint buffers[2] = {};
};

DisplayMapping mappingFor(const FillCase& c)
{
    DisplayMapping mapping;
    mapping.traceWidth = c.traceWidth;
    mapping.traceHeight = c.traceHeight;
    mapping.shift = c.shift;
    mapping.windowWidth = c.windowWidth;
    mapping.windowHeight = c.windowHeight;
    return mapping;
}

// OpenGL's picture of the mesh over the cleared background, rows from the bottom, pixels as
// the image keeps them.
std::vector<uint32_t> drawnByOpenGL(const FillCase& c, const Mesh& mesh)
{
    applyMappingToOpenGL(mappingFor(c));
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glClearColor(background[0], background[1], background[2], 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawMesh(mesh, c.points);
    std::vector<uint32_t> pixels(static_cast<size_t>(c.windowWidth) * c.windowHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, c.windowWidth, c.windowHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels.data());
    return pixels;
}

// A buffer without alpha bits reads every pixel's alpha as opaque: only colours compare.
uint32_t comparedBits()
{
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    return alphaBits > 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
}

// Where two pictures differ, for the failure message.
std::string firstDifferences(const std::vector<uint32_t>& expected, const uint32_t* actual,
                             int width, int* count, uint32_t bits = 0xFFFFFFFFu)
{
    std::string text;
    *count = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        if (((expected[i] ^ actual[i]) & bits) == 0)
            continue;
        if (++*count <= 5) {
            char line[96];
            std::snprintf(line, sizeof line, "  (%d, %d): OpenGL %08x, fill %08x\n",
                          static_cast<int>(i % width), static_cast<int>(i / width), expected[i],
                          actual[i]);
            text += line;
        }
    }
    return text;
}

// The image's pixels with rows from the bottom, as OpenGL reads them, whichever way it keeps
// them.
std::vector<uint32_t> bottomRowFirst(const FrameImage& image)
{
    const size_t width = static_cast<size_t>(image.width);
    std::vector<uint32_t> pixels(width * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; y++) {
        const int from = image.topRowFirst ? image.height - 1 - y : y;
        std::copy_n(image.pixels + static_cast<size_t>(from) * width, width,
                    pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * width));
    }
    return pixels;
}

// What the image path shows of the filled image: the upload and its drawing, read back.
std::vector<uint32_t> shownByOpenGL(FrameImage& image)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_TRUE(uploadFrameImage(image));
    drawFrameImage(image);
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, image.width, image.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels.data());
    return pixels;
}

class FillAgainstOpenGL : public ::testing::TestWithParam<FillCase> {
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(makeTestContext(testSurfaceWidth, testSurfaceHeight, reason)) << reason;
    }
    void TearDown() override
    {
        releaseFrameImage(image);
        stopSamplingThreads();
    }

    FrameImage image;
};

// The same bytes at every pixel, on one sampling thread and on several, whose bands meet
// inside quads.
TEST_P(FillAgainstOpenGL, EveryPixelAsOpenGLDrawsIt)
{
    const FillCase& c = GetParam();
    Target target(c);
    const TestMesh testMesh = meshFor(c.traceWidth, c.traceHeight, c.gridStep,
                                      static_cast<unsigned>(c.traceWidth * 31 + c.gridStep));
    const Mesh mesh = testMesh.view();
    const std::vector<uint32_t> expected = drawnByOpenGL(c, mesh);
    const uint32_t bits = comparedBits();

    beginImageContext(image);
    EXPECT_EQ(image.rowsFromTop, !c.framebufferObject);
    // A context with framebuffer blits keeps the window's rows as the window keeps them.
    EXPECT_EQ(image.topRowFirst, !c.framebufferObject);
    ASSERT_TRUE(sizeFrameImage(image, c.windowWidth, c.windowHeight,
                               mesh.quadIndexCount / cornersPerQuad, mesh.vertexCount));
    for (int threads : {1, 5}) {
        ASSERT_TRUE(startSamplingThreads(threads));
        ASSERT_TRUE(fillFrameImage(image, mesh, mappingFor(c), background, c.points));
        int count = 0;
        const std::vector<uint32_t> filled = bottomRowFirst(image);
        const std::string differences =
            firstDifferences(expected, filled.data(), c.windowWidth, &count, bits);
        EXPECT_EQ(count, 0) << "on " << threads << " threads\n" << differences;
    }
    // Shown as the frame shows it (a blit where the rows are kept from the top, a quad
    // otherwise): the same bytes again.
    int count = 0;
    const std::vector<uint32_t> shown = shownByOpenGL(image);
    const std::string differences =
        firstDifferences(expected, shown.data(), c.windowWidth, &count, bits);
    EXPECT_EQ(count, 0) << "shown\n" << differences;
    // Where the blit's framebuffer object could not be had, the quad shows it, either way up.
    const unsigned blitSource = image.blitSource;
    image.blitSource = 0;
    const std::vector<uint32_t> drawn = shownByOpenGL(image);
    image.blitSource = blitSource;
    const std::string quadDifferences =
        firstDifferences(expected, drawn.data(), c.windowWidth, &count, bits);
    EXPECT_EQ(count, 0) << "drawn as a quad\n" << quadDifferences;
}

const FillCase fillCases[] = {
    // The programs' start, and every trace size at its largest and smallest steps.
    {512, 384, 4, 2, 640, 480, false, true},
    {512, 384, 4, 2, 640, 480, true, true},
    {160, 120, 32, 16, 640, 480, true, true},
    {160, 120, 1, 0, 640, 480, false, true},
    {320, 240, 2, 1, 800, 600, true, true},
    {640, 480, 8, 4, 640, 480, false, true},
    {800, 600, 16, 8, 1000, 700, true, true},
    {1024, 768, 2, 1, 333, 250, true, true},
    {1024, 768, 32, 16, 1000, 700, false, true},
    // More trace pixels than window pixels, and far fewer; a window of one pixel.
    {1024, 768, 1, 0, 333, 250, false, true},
    {160, 120, 4, 2, 1280, 960, false, true},
    {160, 120, 8, 4, 1, 1, true, true},
    {160, 120, 16, 8, 17, 900, true, true},
    // The mapping's shift left from a coarser grid step: the mesh reaches past the window's
    // top and right, where OpenGL clips the quads it crosses.
    {160, 120, 2, 16, 640, 480, true, true},
    {512, 384, 4, 16, 333, 250, false, true},
    {1024, 768, 2, 16, 1000, 700, true, true},
    // The context's own buffer, whose rows the rasteriser counts from the top.
    {512, 384, 4, 2, testSurfaceWidth, testSurfaceHeight, true, false},
    {160, 120, 32, 16, testSurfaceWidth, testSurfaceHeight, false, false},
    {1024, 768, 1, 0, testSurfaceWidth, testSurfaceHeight, true, false},
    {320, 240, 2, 16, testSurfaceWidth, testSurfaceHeight, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FillAgainstOpenGL, ::testing::ValuesIn(fillCases));

// Each instruction set's fill against the one-lane fill, bit for bit, on the cases above.
class FillInstructionSets : public ::testing::TestWithParam<FillCase> {};

std::vector<uint32_t> filledBy(const FillKernels& kernels, const FillCase& c, const Mesh& mesh,
                               bool fused)
{
    FillWork work;
    work.mesh = &mesh;
    work.transform = fillTransformFor(mappingFor(c), !c.framebufferObject, fused);
    std::vector<FillVertex> vertices(static_cast<size_t>(mesh.vertexCount));
    kernels.workOutVertices(work.transform, mesh, vertices.data(), 0, mesh.vertexCount);
    work.vertices = vertices.data();
    std::vector<uint32_t> rows(static_cast<size_t>(mesh.quadIndexCount / cornersPerQuad));
    kernels.workOutQuadRows(work.transform, mesh, rows.data(), 0, static_cast<int>(rows.size()));
    work.quadRows = rows.data();
    std::vector<uint32_t> pixels(static_cast<size_t>(c.windowWidth) * c.windowHeight, 7u);
    work.pixels = pixels.data();
    work.background = 0x00C8C8C8u;
    // Bands of a few rows, so that quads are cut at band edges.
    for (int row = 0; row < c.windowHeight; row += 7)
        kernels.fillBand(work, row, std::min(row + 7, c.windowHeight));
    return pixels;
}

TEST_P(FillInstructionSets, TheSamePixelsAsOneLaneAtATime)
{
    const FillCase& c = GetParam();
    const TestMesh testMesh = meshFor(c.traceWidth, c.traceHeight, c.gridStep, 99u);
    const Mesh mesh = testMesh.view();
    int count = 0;
    const std::vector<uint32_t> plain = filledBy(oneLaneFill, c, mesh, false);
    const std::vector<uint32_t> sse2 = filledBy(sse2Fill, c, mesh, false);
    EXPECT_EQ(plain, sse2) << firstDifferences(plain, sse2.data(), c.windowWidth, &count);
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        GTEST_SKIP() << "no AVX2 and FMA here";
    const std::vector<uint32_t> fused = filledBy(oneLaneFill, c, mesh, true);
    const std::vector<uint32_t> avx2 = filledBy(avx2Fill, c, mesh, true);
    EXPECT_EQ(fused, avx2) << firstDifferences(fused, avx2.data(), c.windowWidth, &count);
}

INSTANTIATE_TEST_SUITE_P(Cases, FillInstructionSets, ::testing::ValuesIn(fillCases));

// The fill's matrix is the one OpenGL composes from the mapping's calls, to the bit.
TEST(FillTransform, MatrixAsOpenGLComposesIt)
{
    std::string reason;
    ASSERT_TRUE(makeTestContext(testSurfaceWidth, testSurfaceHeight, reason)) << reason;
    for (const FillCase& c : fillCases) {
        applyMappingToOpenGL(mappingFor(c));
        float matrix[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
        const FillTransform t = fillTransformFor(mappingFor(c), false, true);
        EXPECT_EQ(matrix[0], t.columnScale);
        EXPECT_EQ(matrix[12], t.columnOffset);
        EXPECT_EQ(matrix[5], t.rowScale);
        EXPECT_EQ(matrix[13], t.rowOffset);
    }
}

TEST(DrawingPathNames, ParsedAndNamed)
{
    const struct {
        const char* text;
        bool accepted;
        DrawingPath path;
    } cases[] = {
        {"mesh", true, meshPath}, {"image", true, imagePath}, {"", false, meshPath},
        {"Mesh", false, meshPath}, {"image ", false, meshPath}, {"images", false, meshPath},
        {nullptr, false, meshPath},
    };
    for (const auto& c : cases) {
        DrawingPath path = meshPath;
        EXPECT_EQ(parseDrawingPath(c.text, path), c.accepted) << (c.text ? c.text : "null");
        if (c.accepted) {
            EXPECT_EQ(path, c.path);
            EXPECT_STREQ(drawingPathName(path), c.text);
        }
    }
}

// Mesa's software rasteriser draws each quad for more than the sampling threads need to fill
// it, so the image path is its choice.
TEST(DrawingPathChoice, ImageWhereOpenGLDrawsInSoftware)
{
    std::string reason;
    ASSERT_TRUE(makeTestContext(testSurfaceWidth, testSurfaceHeight, reason)) << reason;
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
    EXPECT_EQ(automaticDrawingPath(), imagePath);
}

}  // namespace
