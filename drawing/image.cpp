// image.cpp -- the image path: the picture's memory, its fill shared out over the sampling
// threads, and its way to the window as one texture
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "drawing/drawing.h"
#include "fill.h"

namespace {

// Forgets the errors OpenGL holds, so that the next glGetError is about the calls after this.
// Bounded: a lost context may report its loss every time.
void clearGlErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; i++) {
    }
}

// Bands per sampling thread: enough that a thread whose bands hold the most quads does not
// hold up the rest, few enough that scanning the quads' rows once per band stays cheap.
constexpr int bandsPerThread = 2;
// Vertices or quads a thread takes at a time in the phases before and after the bands, so
// that a thread that wakes late finds the work done rather than its share waiting for it.
constexpr int chunkSize = 2048;

// A colour in [0, 1] as the rasteriser stores it in a byte.
uint32_t byteOf(float value)
{
    const float scaled = std::nearbyint(std::min(std::max(value, 0.0f), 1.0f) * 255.0f);
    return static_cast<uint32_t>(scaled);
}

uint32_t backgroundPixel(const float colour[3])
{
    return byteOf(colour[0]) << 16 | byteOf(colour[1]) << 8 | byteOf(colour[2]);
}

struct FillJob {
    FillWork work;
    FillVertex* vertices;  // what work.vertices reads, written in the first phase
    uint32_t* quadRows;    // what work.quadRows reads, likewise
    const FillKernels* kernels;
    int quads;
    int bandRows;
    int bands;
    bool points;
    std::atomic<int> nextVertex{0};
    std::atomic<int> nextQuad{0};
    std::atomic<int> nextBand{0};
    std::atomic<int> nextPoint{0};
};

// The next chunk of count items from the counter; false when none is left.
bool takeChunk(std::atomic<int>& next, int count, int& first, int& end)
{
    first = next.fetch_add(chunkSize, std::memory_order_relaxed);
    end = std::min(first + chunkSize, count);
    return first < count;
}

enum FillPhase { phaseVerticesAndRows, phaseBands, phasePoints };

void runFillPhase(void* data, int phase, int, int)
{
    FillJob& job = *static_cast<FillJob*>(data);
    const FillTransform& t = job.work.transform;
    const Mesh& mesh = *job.work.mesh;
    int first = 0;
    int end = 0;
    switch (phase) {
    case phaseVerticesAndRows:
        while (takeChunk(job.nextVertex, mesh.vertexCount, first, end))
            job.kernels->workOutVertices(t, mesh, job.vertices, first, end);
        while (takeChunk(job.nextQuad, job.quads, first, end))
            job.kernels->workOutQuadRows(t, mesh, job.quadRows, first, end);
        break;
    case phaseBands:
        for (;;) {
            const int band = job.nextBand.fetch_add(1, std::memory_order_relaxed);
            if (band >= job.bands)
                break;
            const int firstRow = band * job.bandRows;
            job.kernels->fillBand(job.work, firstRow,
                                  std::min(firstRow + job.bandRows, job.work.transform.height));
        }
        break;
    case phasePoints:
        while (job.points && takeChunk(job.nextPoint, job.quads, first, end))
            plotSamplePoints(job.work, first, end);
        break;
    }
}

}  // namespace

void releaseFrameImage(FrameImage& image)
{
    delete[] image.pixels;
    delete[] image.quadRows;
    delete[] image.vertices;
    image.pixels = nullptr;
    image.quadRows = nullptr;
    image.vertices = nullptr;
    image.pixelCapacity = 0;
    image.quadCapacity = 0;
    image.vertexCapacity = 0;
    image.width = 0;
    image.height = 0;
}

// A picture of up to this many pixels (a 2560 x 1600 desktop's) is kept however far the
// window shrinks, so that ordinary resizing never reallocates; a larger one is given back once
// it is more than twice the window's.
constexpr size_t pixelsAlwaysKept = 2560 * 1600;

static bool pixelsToGiveBack(const FrameImage& image, size_t pixels)
{
    return image.pixelCapacity > pixelsAlwaysKept && image.pixelCapacity / 2 > pixels;
}

// The side of the texture that holds a picture side pixels long.
static int textureSide(const FrameImage& image, int side)
{
    if (image.textureKind != powerOfTwoTexture)
        return side;
    int power = 1;
    while (power < side && power <= image.maxTextureSize)
        power *= 2;
    return power;
}

bool sizeFrameImage(FrameImage& image, int width, int height, int quadCapacity,
                    int vertexCapacity)
{
    const bool tooLarge = image.maxTextureSize > 0 &&
                          (textureSide(image, width) > image.maxTextureSize ||
                           textureSide(image, height) > image.maxTextureSize);
    if (image.textureKind == noImageTexture || tooLarge) {
        releaseFrameImage(image);
        return false;
    }
    const size_t pixels = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    if (pixels > image.pixelCapacity || quadCapacity > image.quadCapacity ||
        vertexCapacity > image.vertexCapacity || pixelsToGiveBack(image, pixels)) {
        const size_t pixelRoom =
            pixelsToGiveBack(image, pixels) ? pixels : std::max(pixels, image.pixelCapacity);
        const int quadRoom = std::max(quadCapacity, image.quadCapacity);
        const int vertexRoom = std::max(vertexCapacity, image.vertexCapacity);
        releaseFrameImage(image);
        image.pixels = new (std::nothrow) uint32_t[pixelRoom];
        image.quadRows = new (std::nothrow) uint32_t[static_cast<size_t>(quadRoom)];
        image.vertices = new (std::nothrow) FillVertex[static_cast<size_t>(vertexRoom)];
        if (image.pixels == nullptr || image.quadRows == nullptr || image.vertices == nullptr) {
            releaseFrameImage(image);
            return false;
        }
        image.pixelCapacity = pixelRoom;
        image.quadCapacity = quadRoom;
        image.vertexCapacity = vertexRoom;
    }
    image.width = width;
    image.height = height;
    return true;
}

// Whether the context's extension string names this extension (a whole word of it).
static bool hasExtension(const char* extensions, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool starts = at == extensions || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

static ImageTexture textureKindOfContext()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* listed = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    int major = 0;
    int minor = 0;
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return noImageTexture;
    const char* extensions = listed != nullptr ? listed : "";
    const int tenths = major * 10 + std::min(minor, 9);
    const bool blueFirst =
        tenths >= 12 || (hasExtension(extensions, "GL_EXT_bgra") &&
                         hasExtension(extensions, "GL_EXT_packed_pixels") &&
                         (hasExtension(extensions, "GL_SGIS_texture_edge_clamp") ||
                          hasExtension(extensions, "GL_EXT_texture_edge_clamp")));
    if (!blueFirst)
        return noImageTexture;
    if (tenths >= 20 || hasExtension(extensions, "GL_ARB_texture_non_power_of_two"))
        return anySidesTexture;
    return powerOfTwoTexture;
}

// Whether the context has glBlitFramebuffer by that name (EXT_framebuffer_blit alone names
// it otherwise: such a context keeps the quad).
static bool contextBlits()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* listed = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    int major = 0;
    if (version == nullptr || std::sscanf(version, "%d", &major) != 1)
        return false;
    return major >= 3 || (listed != nullptr && hasExtension(listed, "GL_ARB_framebuffer_object"));
}

void beginImageContext(FrameImage& image)
{
    image.texture = 0;
    image.textureWidth = 0;
    image.textureHeight = 0;
    image.blitSource = 0;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    image.maxTextureSize = largest;
    // The window system's own buffer (framebuffer 0) keeps its rows from the top in Mesa,
    // which turns the viewport's y over; a framebuffer object keeps OpenGL's order.
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    image.rowsFromTop = bound == 0;
    image.textureKind = textureKindOfContext();
    // Mesa keeps the window's rows from the top and the texture's from the bottom, so a blit
    // between them turns the rows over and llvmpipe draws it as a quad; a picture kept from the
    // top turns over twice and is copied as it stands (about a tenth of the quad's time).
    image.topRowFirst =
        image.rowsFromTop && image.textureKind == anySidesTexture && contextBlits();
    // Below OpenGL 3.0 the binding may be unknown to the context: its error is not the
    // upload's.
    clearGlErrors();
}

bool fillFrameImage(FrameImage& image, const Mesh& mesh, const DisplayMapping& mapping,
                    const float background[3], bool showSamplePoints)
{
    const int quads = mesh.quadIndexCount / cornersPerQuad;
    if (image.pixels == nullptr || quads > image.quadCapacity ||
        mesh.vertexCount > image.vertexCapacity || mapping.windowWidth != image.width ||
        mapping.windowHeight != image.height)
        return false;
    if (image.width <= 0 || image.height <= 0)
        return true;
    FillJob job;
    job.work.mesh = &mesh;
    job.work.transform = fillTransformFor(mapping, image.rowsFromTop, processorFusesMultiplyAdd());
    job.work.transform.turnRows = image.rowsFromTop != image.topRowFirst;
    job.work.vertices = image.vertices;
    job.vertices = image.vertices;
    job.work.pixels = image.pixels;
    job.work.quadRows = image.quadRows;
    job.quadRows = image.quadRows;
    job.work.background = backgroundPixel(background);
    job.kernels = &fillKernelsForProcessor();
    job.quads = quads;
    const int threads = jobThreadCount();
    const int wanted = threads == 1 ? 1 : bandsPerThread * threads;
    job.bandRows = std::max((image.height + wanted - 1) / wanted, 1);
    job.bands = (image.height + job.bandRows - 1) / job.bandRows;
    job.points = showSamplePoints;
    runOnSamplingThreads(ThreadJob{runFillPhase, &job, showSamplePoints ? 3 : 2});
    return true;
}

// The framebuffer object the blit reads the texture through, made with the texture's
// storage where the picture's rows are kept from the top; the bindings are left as they were.
// Where it cannot be had the quad draws.
static void attachBlitSource(FrameImage& image)
{
    if (!image.topRowFirst)
        return;
    GLint reading = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    if (image.blitSource == 0) {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        image.blitSource = name;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, image.blitSource);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           image.texture, 0);
    const bool complete =
        glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
    if (!complete) {
        const GLuint name = image.blitSource;
        glDeleteFramebuffers(1, &name);
        image.blitSource = 0;
    }
}

bool uploadFrameImage(FrameImage& image)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return true;
    if (image.texture == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        image.texture = name;
        glBindTexture(GL_TEXTURE_2D, name);
        // Texel for pixel: no filtering, no mipmaps, nothing from beyond the edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, image.texture);
    }
    // The pixels' layout, blue first, is the one the rasteriser's buffers keep; left to choose
    // the texture's format, OpenGL takes that one and the update is a plain copy.
    // Sides that must be powers of two get a texture of the next ones up, made empty, and the
    // picture goes into its corner at (0, 0).
    const int storageWidth = textureSide(image, image.width);
    const int storageHeight = textureSide(image, image.height);
    const bool exact = storageWidth == image.width && storageHeight == image.height;
    if (image.textureWidth != storageWidth || image.textureHeight != storageHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, storageWidth, storageHeight, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, exact ? image.pixels : nullptr);
        image.textureWidth = storageWidth;
        image.textureHeight = storageHeight;
        if (!exact)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, image.pixels);
        attachBlitSource(image);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, image.pixels);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // A texture OpenGL refused would show as white: the storage is made again next time.
    if (glGetError() == GL_NO_ERROR)
        return true;
    clearGlErrors();
    image.textureWidth = 0;
    image.textureHeight = 0;
    return false;
}

// The picture copied 1:1 into the framebuffer drawn to, its top row at the top. The viewport
// is the window, and nothing the frame draws with clips, blends or masks.
static void blitFrameImage(const FrameImage& image)
{
    GLint reading = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &reading);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, image.blitSource);
    glBlitFramebuffer(0, image.height, image.width, 0, 0, 0, image.width, image.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
}

void drawFrameImage(const FrameImage& image)
{
    if (image.texture == 0 || image.width <= 0 || image.height <= 0)
        return;
    if (image.blitSource != 0) {
        blitFrameImage(image);
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, image.texture);
    glEnable(GL_TEXTURE_2D);
    // The texel as it stands, whatever the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The picture's share of the texture: all of it (1), or its corner, a side over a power of
    // two: exact either way, so every pixel takes its own texel.
    const float right = static_cast<float>(image.width) / static_cast<float>(image.textureWidth);
    const float share = static_cast<float>(image.height) / static_cast<float>(image.textureHeight);
    // A picture kept from the top has its first row at the window's top.
    const float bottom = image.topRowFirst ? share : 0.0f;
    const float top = image.topRowFirst ? 0.0f : share;
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, bottom);
    glVertex2i(-1, -1);
    glTexCoord2f(right, bottom);
    glVertex2i(1, -1);
    glTexCoord2f(0.0f, top);
    glVertex2i(-1, 1);
    glTexCoord2f(right, top);
    glVertex2i(1, 1);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
