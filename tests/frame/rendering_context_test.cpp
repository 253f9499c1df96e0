// rendering_context_test.cpp -- what a new rendering context is set up with: the display
// mapping, the drawing state, the sample store, the help texture, and the program's scene
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "sampling/internal.h"
#include "tests/frame/frame_fixture.h"
#include "tests/support/allocations.h"
#include "tests/frame/frame_scene.h"
#include "tests/support/gl_context.h"

namespace {

class RenderingContext : public FrameTest {
protected:
    void TearDown() override
    {
        endRenderingContext(renderer);
        FrameTest::TearDown();
    }
};

// The initial state (grey clear, depth test with <=), then the mesh's own, which turns the
// depth test off again; whatever the context held before does not matter.
TEST_F(RenderingContext, SetsTheDrawingStateStoreHelpPictureAndScene)
{
    glEnable(GL_CULL_FACE);
    glEnable(GL_POLYGON_SMOOTH);
    glShadeModel(GL_FLAT);
    glClearDepth(0.5);
    glDepthFunc(GL_ALWAYS);
    scene.objectCount = 0;
    scene.lightCount = 1;

    setUpRenderingContext(renderer, window, 640, 480);
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.78431374f);
    EXPECT_EQ(clear[1], 0.78431374f);
    EXPECT_EQ(clear[2], 0.78431374f);
    EXPECT_EQ(clear[3], 0.0f);
    float depthClear = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
    EXPECT_EQ(depthClear, 1.0f);
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_SMOOTH));
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_FASTEST);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);

    EXPECT_EQ(sampleStoreOf(sampler).capacity, sampleCapacity);
    EXPECT_NE(renderer.helpTexture.name, 0u);
    EXPECT_EQ(renderer.helpTexture.width, 256);
    EXPECT_EQ(renderer.helpTexture.height, 192);
    EXPECT_TRUE(standIn.refusedPictures.empty());
    // The scene of the renderer's hooks: the plane and four boxes, two lights again.
    EXPECT_EQ(scene.objectCount, frameSceneObjectCount);
    EXPECT_EQ(scene.lightCount, 2u);
}

// A new context builds the scene anew, so every shadow cache is forgotten: none may point at
// the objects of the scene before.
TEST_F(RenderingContext, SetUpForgetsTheShadowCaches)
{
    setUpRenderingContext(renderer, window, 640, 480);
    TraceState& calling = sampler.callingWorker.tracing;
    calling.lastOccluder[0] = scene.objects[4];
    calling.lastOccluder[1] = scene.objects[0];
    calling.lastOccluderPosition[0] = 4;
    setUpRenderingContext(renderer, window, 640, 480);
    EXPECT_EQ(calling.lastOccluder[0], nullptr);
    EXPECT_EQ(calling.lastOccluder[1], nullptr);
    EXPECT_EQ(calling.lastOccluderPosition[0], -1);
}

// Every new context gets a new help texture record and the scene anew; memory stays flat.
TEST_F(RenderingContext, RepeatedSetUpKeepsMemoryFlat)
{
    setUpRenderingContext(renderer, window, 640, 480);
    long before = liveAllocationCount();
    for (int setUp = 0; setUp < 5; ++setUp)
        setUpRenderingContext(renderer, window, 640, 480);
    EXPECT_EQ(liveAllocationCount(), before);
    EXPECT_EQ(scene.objectCount, frameSceneObjectCount);
}

// A size off the table larger than its rows sizes the store for itself at the set-up, once:
// its frames sample, and later set-ups keep the store. Settings that grow past the store
// afterwards get empty frames, not a store written past its end.
TEST_F(RenderingContext, ALargerExtraSizeSizesTheStoreOnceForItself)
{
    selectTraceSize(renderer.settings, Resolution{1920, 1080});
    setUpRenderingContext(renderer, window, 640, 480);
    EXPECT_EQ(renderer.traceCapacity, 1920 * 1080);
    EXPECT_EQ(sampleStoreOf(sampler).capacity, 1920 * 1080);
    selectGridStep(renderer.settings, 16);
    renderFrame(renderer, 1234);
    EXPECT_GT(sampleStoreOf(sampler).samplesUsed, (1920 / 16) * (1080 / 16));
    EXPECT_GT(renderer.rayCounters.primaryRays, 0);
    const long before = liveAllocationCount();
    setUpRenderingContext(renderer, window, 640, 480);
    EXPECT_EQ(liveAllocationCount(), before);

    // Only a tool could do this: an extra size past the capacity after the set-up.
    selectTraceSize(renderer.settings, Resolution{2048, 2048});
    renderFrame(renderer, 1234);
    EXPECT_EQ(sampleStoreOf(sampler).samplesUsed, 0);
    EXPECT_EQ(frameMesh(sampler).quadIndexCount, 0);
    EXPECT_EQ(renderer.rayCounters.primaryRays, 0);
}

// Without the picture the program runs on: the scene is built, the overlay is plain white.
TEST_F(RenderingContext, MissingHelpPictureIsReportedAndSetUpGoesOn)
{
    standIn.pictures.clear();
    scene.objectCount = 0;
    setUpRenderingContext(renderer, window, 640, 480);

    EXPECT_NE(renderer.helpTexture.name, 0u);
    EXPECT_EQ(renderer.helpTexture.width, 0);
    ASSERT_EQ(standIn.refusedPictures.size(), 1u);
    EXPECT_EQ(standIn.refusedPictures[0], "./data/keys.bmp");
    EXPECT_EQ(scene.objectCount, frameSceneObjectCount);
}

}  // namespace

namespace {

// The picture in the context's buffer, width x height pixels from the bottom left.
std::vector<uint32_t> drawnPicture(int width, int height)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    return pixels;
}

std::vector<uint32_t> frameDrawnBy(Renderer& renderer, DrawingPath path, int width, int height)
{
    requestDrawingPath(renderer, path);
    clearFrame();
    renderFrame(renderer, 4000);
    return drawnPicture(width, height);
}

}  // namespace

// The image path's picture follows the window from one size to the next, also down to one
// pixel and for a minimised window; frames keep being drawn by it, and where the window is
// the context's whole buffer the picture is the mesh path's, byte for byte.
TEST_F(RenderingContext, ImagePathFollowsTheWindowsSize)
{
    setUpRenderingContext(renderer, window, 640, 480);
    const struct {
        int width, height;
    } sizes[] = {{640, 480}, {1, 1}, {333, 250}, {800, 0}, {testSurfaceWidth, testSurfaceHeight},
                 {17, 700}, {testSurfaceWidth, testSurfaceHeight}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        applyDisplayMapping(renderer, window, size.width, size.height);
        const int height = size.height == 0 ? 1 : size.height;
        const std::vector<uint32_t> image =
            frameDrawnBy(renderer, imagePath, size.width, height);
        EXPECT_EQ(renderer.pathInForce, imagePath);
        EXPECT_EQ(renderer.frameImage.width, size.width);
        EXPECT_EQ(renderer.frameImage.height, height);
        const std::vector<uint32_t> mesh = frameDrawnBy(renderer, meshPath, size.width, height);
        if (size.width == testSurfaceWidth && size.height == testSurfaceHeight) {
            EXPECT_EQ(image, mesh);
        } else if (size.width > 1) {
            EXPECT_LT(std::count(image.begin(), image.end(), image[0]),
                      static_cast<long>(image.size()))
                << "a picture of one colour";
        }
    }
}

// A picture made for a huge window is given back once the window is small again; a window
// wider or taller than any texture of the context is drawn as a mesh, with no picture at all,
// and the picture comes back with the window's return to an ordinary size.
TEST_F(RenderingContext, PictureShrinksWithTheWindowAndGivesWayBeyondTheLargestTexture)
{
    setUpRenderingContext(renderer, window, 640, 480);
    requestDrawingPath(renderer, imagePath);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GE(largest, 4096);
    const size_t huge = size_t(4096) * 4096;

    applyDisplayMapping(renderer, window, 4096, 4096);
    EXPECT_EQ(renderer.pathInForce, imagePath);
    EXPECT_GE(renderer.frameImage.pixelCapacity, huge);
    applyDisplayMapping(renderer, window, 640, 480);
    EXPECT_EQ(renderer.pathInForce, imagePath);
    EXPECT_LE(renderer.frameImage.pixelCapacity, huge / 4);

    const struct {
        int width, height;
    } beyond[] = {{largest + 1, 2}, {2, largest + 1}, {largest * 2, largest * 2}};
    for (const auto& size : beyond) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        applyDisplayMapping(renderer, window, size.width, size.height);
        EXPECT_EQ(renderer.pathInForce, meshPath);
        EXPECT_EQ(renderer.frameImage.pixels, nullptr);
        EXPECT_EQ(renderer.frameImage.pixelCapacity, 0u);
        applyDisplayMapping(renderer, window, 4096, 4096);
    }

    applyDisplayMapping(renderer, window, testSurfaceWidth, testSurfaceHeight);
    const std::vector<uint32_t> image =
        frameDrawnBy(renderer, imagePath, testSurfaceWidth, testSurfaceHeight);
    EXPECT_EQ(renderer.pathInForce, imagePath);
    EXPECT_EQ(image, frameDrawnBy(renderer, meshPath, testSurfaceWidth, testSurfaceHeight));
}

