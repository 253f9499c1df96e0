// help_overlay_test.cpp -- the help texture's loading and the overlay quad, drawn offscreen
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "tests/frame/frame_fixture.h"
#include "tests/support/gl_context.h"

namespace {

// Gives the stand-in loader a picture whose pixel (x, y), y counted from the bottom, is colourAt.
void writeBitmap(const std::string& path, int width, int height,
                 const std::function<Rgb(int, int)>& colourAt)
{
    standIn.pictures[path] = pictureOf(width, height, colourAt);
}

constexpr int surfaceWidth = 1024;
constexpr int surfaceHeight = 768;

// A fresh texture record, read by the stand-in loader, whose pictures are the test's.
class HelpOverlay : public ::testing::Test {
protected:
    Texture helpTexture;

    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(makeTestContext(surfaceWidth, surfaceHeight, reason)) << reason;
        standIn = StandInServices();
    }

    static std::string file(const char* name)
    {
        return std::string("pictures/") + name;
    }

    // A window of the given client size, cleared to grey level `background`, with the overlay.
    void drawOverlayInWindow(int width, int height, unsigned char background)
    {
        glViewport(0, 0, width, height);
        float level = background / 255.0f;
        glClearColor(level, level, level, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawHelpOverlay(helpTexture, width);
        glFinish();
    }

    static Rgb pixel(int x, int y)
    {
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return Rgb{rgba[0], rgba[1], rgba[2]};
    }
};

bool isGrey(Rgb c, int level)
{
    return c.r == level && c.g == level && c.b == level;
}

// The picture that cannot be read: the name is generated, the quad draws untextured white.
TEST_F(HelpOverlay, MissingImageLeavesANameAndAWhiteQuad)
{
    std::string missing = file("absent.bmp");
    EXPECT_FALSE(helpTexture.load(missing.c_str(), standInLoadPicture));
    EXPECT_NE(helpTexture.name, 0u);
    EXPECT_EQ(helpTexture.width, 0);
    EXPECT_EQ(helpTexture.height, 0);
    ASSERT_EQ(standIn.refusedPictures.size(), 1u);
    EXPECT_EQ(standIn.refusedPictures[0], missing);

    drawOverlayInWindow(640, 480, 0);
    EXPECT_TRUE(isGrey(pixel(384, 0), 255));
    EXPECT_TRUE(isGrey(pixel(639, 191), 255));
    EXPECT_TRUE(isGrey(pixel(500, 100), 255));
    EXPECT_TRUE(isGrey(pixel(383, 0), 0));
    EXPECT_TRUE(isGrey(pixel(639, 192), 0));
    EXPECT_TRUE(isGrey(pixel(100, 100), 0));
}

// A picture refused after its size was read leaves the record without a size.
TEST_F(HelpOverlay, TruncatedImageIsRefusedWithoutHarm)
{
    std::string path = file("short.bmp");
    writeBitmap(path, 8, 8, [](int, int) { return Rgb{255, 255, 255}; });
    standIn.pictures[path].pixels.resize(60);
    EXPECT_FALSE(helpTexture.load(path.c_str(), standInLoadPicture));
    EXPECT_NE(helpTexture.name, 0u);
    EXPECT_EQ(helpTexture.width, 0);
}

// The quad is 256 pixels wide at the right edge, and 256 * height / width pixels high.
TEST_F(HelpOverlay, QuadHugsTheBottomRightCornerForAnyWindowShape)
{
    struct Case {
        int width, height;
        int left, top;  // first covered column; first row above the quad
    };
    const Case cases[] = {
        {640, 480, 384, 192},
        {800, 600, 544, 192},
        {512, 512, 256, 256},
        {1024, 384, 768, 96},
        {200, 300, 0, 300},  // narrower than the quad: clipped at the left edge and the top
    };
    std::string white = file("white.bmp");
    writeBitmap(white, 8, 8, [](int, int) { return Rgb{255, 255, 255}; });
    ASSERT_TRUE(helpTexture.load(white.c_str(), standInLoadPicture));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        drawOverlayInWindow(c.width, c.height, 0);
        EXPECT_TRUE(isGrey(pixel(c.left, 0), 255));
        EXPECT_TRUE(isGrey(pixel(c.width - 1, 0), 255));
        EXPECT_TRUE(isGrey(pixel(c.width - 1, c.top - 1), 255));
        if (c.top < c.height) {
            EXPECT_TRUE(isGrey(pixel(c.width - 1, c.top), 0));
        }
        if (c.left > 0) {
            EXPECT_TRUE(isGrey(pixel(c.left - 1, 0), 0));
        }
    }
}

// Bottom rows of the file at the bottom of the quad; black adds nothing, colour adds on top.
TEST_F(HelpOverlay, PictureStandsUprightAndBlendsAdditively)
{
    std::string path = file("halves.bmp");
    writeBitmap(path, 16, 16, [](int, int y) { return y < 8 ? Rgb{0, 0, 128} : Rgb{0, 0, 0}; });
    ASSERT_TRUE(helpTexture.load(path.c_str(), standInLoadPicture));
    EXPECT_EQ(helpTexture.width, 16);
    EXPECT_EQ(helpTexture.height, 16);

    drawOverlayInWindow(640, 480, 64);
    Rgb bottom = pixel(512, 20);
    EXPECT_EQ(bottom.r, 64);
    EXPECT_EQ(bottom.g, 64);
    EXPECT_EQ(bottom.b, 192);
    EXPECT_TRUE(isGrey(pixel(512, 170), 64));
    EXPECT_TRUE(isGrey(pixel(100, 20), 64));
}

// Rows of 3 or 6 bytes are not a multiple of four: read with the default alignment they would
// shear into each other. Sides that are powers of two reach OpenGL unscaled, texel for texel.
TEST_F(HelpOverlay, WidthNotAMultipleOfFourKeepsItsRows)
{
    const Rgb rowColours[8] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},  {255, 255, 255},
                               {10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    const struct {
        int width, height;
    } sizes[] = {{1, 4}, {2, 4}, {2, 8}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::string path = file("narrow.bmp");
        writeBitmap(path, size.width, size.height, [&](int x, int y) {
            Rgb c = rowColours[y];
            return Rgb{c.r, c.g, static_cast<unsigned char>(c.b ^ x)};
        });
        ASSERT_TRUE(helpTexture.load(path.c_str(), standInLoadPicture));
        EXPECT_EQ(helpTexture.width, size.width);

        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4);

        helpTexture.bind();
        GLint levelWidth = 0;
        GLint levelHeight = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &levelWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &levelHeight);
        ASSERT_EQ(levelWidth, size.width);
        ASSERT_EQ(levelHeight, size.height);
        std::vector<unsigned char> texels(static_cast<size_t>(levelWidth * levelHeight * 3));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        for (int y = 0; y < levelHeight; ++y) {
            for (int x = 0; x < levelWidth; ++x) {
                const unsigned char* t = &texels[static_cast<size_t>((y * levelWidth + x) * 3)];
                EXPECT_EQ(t[0], rowColours[y].r) << "texel " << x << ", " << y;
                EXPECT_EQ(t[1], rowColours[y].g) << "texel " << x << ", " << y;
                EXPECT_EQ(t[2], rowColours[y].b ^ x) << "texel " << x << ", " << y;
            }
        }
    }
}

// The overlay leaves the display mapping and the drawing state as the mesh expects them.
TEST_F(HelpOverlay, RestoresMatricesAndDrawingState)
{
    std::string path = file("white.bmp");
    writeBitmap(path, 8, 8, [](int, int) { return Rgb{255, 255, 255}; });
    ASSERT_TRUE(helpTexture.load(path.c_str(), standInLoadPicture));

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 3.0, 0.0, 5.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, 0.25f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    GLfloat projectionBefore[16];
    GLfloat modelViewBefore[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelViewBefore);

    drawOverlayInWindow(640, 480, 0);

    GLfloat projectionAfter[16];
    GLfloat modelViewAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelViewAfter);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(projectionAfter[i], projectionBefore[i]) << i;
        EXPECT_EQ(modelViewAfter[i], modelViewBefore[i]) << i;
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glLoadIdentity();
}

TEST_F(HelpOverlay, ReloadingReplacesTheHeldPicture)
{
    std::string small = file("small.bmp");
    std::string large = file("large.bmp");
    writeBitmap(small, 4, 4, [](int, int) { return Rgb{1, 2, 3}; });
    writeBitmap(large, 32, 16, [](int, int) { return Rgb{4, 5, 6}; });
    ASSERT_TRUE(helpTexture.load(small.c_str(), standInLoadPicture));
    ASSERT_TRUE(helpTexture.load(large.c_str(), standInLoadPicture));
    EXPECT_EQ(helpTexture.width, 32);
    EXPECT_EQ(helpTexture.height, 16);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), helpTexture.name);
}

TEST_F(HelpOverlay, EmptyRecordBindsTheDefaultTexture)
{
    std::string path = file("white.bmp");
    writeBitmap(path, 8, 8, [](int, int) { return Rgb{255, 255, 255}; });
    Texture other;
    ASSERT_TRUE(other.load(path.c_str(), standInLoadPicture));
    Texture empty;
    empty.bind();
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

}  // namespace
