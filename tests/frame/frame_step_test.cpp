// frame_step_test.cpp -- statistics in the title, the key commands, and one whole frame step
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "tests/frame/frame_fixture.h"
#include "tests/frame/frame_scene.h"

namespace {

constexpr int surfaceWidth = 640;
constexpr int surfaceHeight = 480;

// A fresh renderer, as a program starts, set up in a 640 x 480 window.
class FrameStep : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        setUpRenderingContext(renderer, window, surfaceWidth, surfaceHeight);
    }

    void TearDown() override
    {
        endRenderingContext(renderer);
        FrameTest::TearDown();
    }

    void press(int key)
    {
        window.keyDown[key] = true;
        applyKeyCommands(renderer, window);
        EXPECT_FALSE(window.keyDown[key]) << "entry of key " << key << " left set";
    }

    // What the display mapping sets: a full-window viewport.
    bool viewportIsWindow() const
    {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        return viewport[0] == 0 && viewport[1] == 0 && viewport[2] == window.width &&
               viewport[3] == window.height;
    }
};

TEST_F(FrameStep, UpAndDownStepTheGridWithinItsBounds)
{
    const int upwards[] = {8, 16, 32, 32};
    for (int expected : upwards) {
        press(vkUp);
        EXPECT_EQ(renderer.settings.gridStep, expected);
    }
    selectGridStep(renderer.settings, 4);
    const int downwards[] = {2, 2};
    for (int expected : downwards) {
        press(vkDown);
        EXPECT_EQ(renderer.settings.gridStep, expected);
    }
}

// H and L clamp to the table but re-apply the display mapping even when nothing changes.
TEST_F(FrameStep, HAndLChangeTheResolutionAndReapplyTheMapping)
{
    struct Case {
        int startIndex;
        int key;
        int index;
    };
    const Case cases[] = {
        {2, 'H', 3}, {4, 'H', 5}, {5, 'H', 5}, {2, 'L', 1}, {1, 'L', 0}, {0, 'L', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + " at " + std::to_string(c.startIndex));
        selectResolution(renderer.settings, c.startIndex);
        glViewport(0, 0, 1, 1);
        press(c.key);
        EXPECT_EQ(renderer.settings.resolutionIndex, c.index);
        EXPECT_EQ(renderer.settings.traceWidth, resolutionTable[c.index].width);
        EXPECT_EQ(renderer.settings.traceHeight, resolutionTable[c.index].height);
        EXPECT_TRUE(viewportIsWindow());
    }
}

// A size off the table takes its place among the rows by its pixel count: H and L step
// through the table with it there, H from the row below it reaching it, L from it the row
// below, and the ends clamp as before.
TEST_F(FrameStep, HAndLStepThroughTheTableWithTheExtraSizeInItsPlace)
{
    struct Case {
        Resolution extra;
        int key;
        Resolution from;
        Resolution to;
    };
    const Case cases[] = {
        {{1920, 1080}, 'L', {1920, 1080}, {1024, 768}},
        {{1920, 1080}, 'H', {1024, 768}, {1920, 1080}},
        {{1920, 1080}, 'H', {1920, 1080}, {1920, 1080}},
        {{4096, 4096}, 'H', {1024, 768}, {4096, 4096}},
        {{700, 500}, 'L', {700, 500}, {640, 480}},
        {{700, 500}, 'H', {700, 500}, {800, 600}},
        {{700, 500}, 'H', {640, 480}, {700, 500}},
        {{700, 500}, 'L', {800, 600}, {700, 500}},
        {{2, 4096}, 'L', {2, 4096}, {2, 4096}},
        {{2, 4096}, 'H', {2, 4096}, {160, 120}},
        {{4096, 2}, 'L', {160, 120}, {4096, 2}},
        // As many pixels as a row: before it.
        {{768, 1024}, 'H', {768, 1024}, {1024, 768}},
        {{768, 1024}, 'L', {1024, 768}, {768, 1024}},
        {{768, 1024}, 'L', {768, 1024}, {800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + " from " +
                     std::to_string(c.from.width) + "x" + std::to_string(c.from.height) +
                     " with " + std::to_string(c.extra.width) + "x" +
                     std::to_string(c.extra.height));
        selectTraceSize(renderer.settings, c.extra);
        for (int i = 0; i < traceSizeCount(renderer.settings); i++) {
            const Resolution size = traceSizeAt(renderer.settings, i);
            if (size.width == c.from.width && size.height == c.from.height)
                selectResolution(renderer.settings, i);
        }
        ASSERT_EQ(renderer.settings.traceWidth, c.from.width);
        ASSERT_EQ(renderer.settings.traceHeight, c.from.height);
        glViewport(0, 0, 1, 1);
        press(c.key);
        EXPECT_EQ(renderer.settings.traceWidth, c.to.width);
        EXPECT_EQ(renderer.settings.traceHeight, c.to.height);
        EXPECT_TRUE(viewportIsWindow());
    }
    selectTraceSize(renderer.settings, resolutionTable[startResolutionIndex]);
}

// The sizes stepped through: seven with an extra size, ordered by pixels; the table alone
// without one, or when the size asked for is a row.
TEST_F(FrameStep, TraceSizesAreTheTableWithTheExtraSizeAmongThem)
{
    RenderSettings settings = startSettings;
    EXPECT_EQ(traceSizeCount(settings), resolutionCount);
    EXPECT_EQ(traceCapacityOf(settings), sampleCapacity);
    selectTraceSize(settings, Resolution{640, 480});
    EXPECT_EQ(traceSizeCount(settings), resolutionCount);
    EXPECT_EQ(settings.resolutionIndex, 3);
    EXPECT_EQ(settings.extraSize.width, 0);
    selectTraceSize(settings, Resolution{1366, 768});
    ASSERT_EQ(traceSizeCount(settings), resolutionCount + 1);
    EXPECT_EQ(settings.resolutionIndex, 6);
    EXPECT_EQ(settings.gridStep, startGridStep);
    EXPECT_EQ(traceCapacityOf(settings), 1366 * 768);
    long pixels = 0;
    for (int i = 0; i < traceSizeCount(settings); i++) {
        const Resolution size = traceSizeAt(settings, i);
        EXPECT_GT(static_cast<long>(size.width) * size.height, pixels) << "at " << i;
        pixels = static_cast<long>(size.width) * size.height;
    }
    selectTraceSize(settings, Resolution{320, 2});
    EXPECT_EQ(settings.resolutionIndex, 0);
    EXPECT_EQ(traceCapacityOf(settings), sampleCapacity);
    EXPECT_EQ(traceSizeAt(settings, 1).width, 160);
}

TEST_F(FrameStep, UpAndDownLeaveTheMappingAlone)
{
    glViewport(0, 0, 1, 1);
    press(vkUp);
    press(vkDown);
    EXPECT_FALSE(viewportIsWindow());
}

TEST_F(FrameStep, ToggleKeysFlipTheirSetting)
{
    press('F');
    EXPECT_TRUE(renderer.settings.showSamplePoints);
    press('F');
    EXPECT_FALSE(renderer.settings.showSamplePoints);
    press('B');
    EXPECT_TRUE(renderer.settings.showObjectRects);
    EXPECT_FALSE(renderer.settings.showSamplePoints);
    press('B');
    EXPECT_FALSE(renderer.settings.showObjectRects);
    press('X');
    EXPECT_EQ(scene.lightCount, 1u);
    press('X');
    EXPECT_EQ(scene.lightCount, 2u);
}

// The box itself, its caption and its owner, are the shell's (window_test.cpp).
TEST_F(FrameStep, F1ShowsTheAboutBox)
{
    press(vkF1);
    ASSERT_EQ(standIn.aboutTexts.size(), 1u);
    const std::string& text = standIn.aboutTexts[0];
    EXPECT_EQ(text.rfind("VXR Realtime Raytracing", 0), 0u) << text;
    EXPECT_GT(text.size(), std::strlen("VXR Realtime Raytracing\n"));
    applyKeyCommands(renderer, window);
    EXPECT_EQ(standIn.aboutTexts.size(), 1u);
}

// All set keys act in one call, in table order: Up before Down, H before L.
TEST_F(FrameStep, SeveralKeysActInTableOrder)
{
    changeRenderSettings(renderer.settings, 5, 32, false, false);
    for (int key : {int(vkUp), int(vkDown), int('H'), int('L'), int('F'), int('X')})
        window.keyDown[key] = true;
    applyKeyCommands(renderer, window);
    EXPECT_EQ(renderer.settings.gridStep, 16);        // Down first would give 32
    EXPECT_EQ(renderer.settings.resolutionIndex, 4);  // L first would give 5
    EXPECT_TRUE(renderer.settings.showSamplePoints);
    EXPECT_EQ(scene.lightCount, 1u);
    for (int key : {int(vkUp), int(vkDown), int('H'), int('L'), int('F'), int('X')})
        EXPECT_FALSE(window.keyDown[key]);
}

// Escape and F8 belong to the main loop; the frame step leaves them, and unset keys, alone.
TEST_F(FrameStep, KeysOfTheMainLoopAreLeftSet)
{
    window.keyDown[vkEscape] = true;
    window.keyDown[vkF8] = true;
    applyKeyCommands(renderer, window);
    EXPECT_TRUE(window.keyDown[vkEscape]);
    EXPECT_TRUE(window.keyDown[vkF8]);
    EXPECT_EQ(renderer.settings.gridStep, 4);
    EXPECT_EQ(renderer.settings.resolutionIndex, 2);
    EXPECT_EQ(scene.lightCount, 2u);
    EXPECT_TRUE(standIn.aboutTexts.empty());
}

TEST_F(FrameStep, TitleIsRewrittenOnEvery20thCall)
{
    standIn.ticks = 1000;
    for (int call = 1; call <= 20; ++call)
        updateStatistics(renderer);
    EXPECT_TRUE(standIn.titles.empty());
    EXPECT_EQ(standIn.tickReads, 0);
    updateStatistics(renderer);
    ASSERT_EQ(standIn.titles.size(), 1u);
    EXPECT_EQ(standIn.tickReads, 1);
    EXPECT_EQ(renderer.lastStatsTime, 1000u);
    EXPECT_EQ(renderer.frameCounter, 1);
    // From the tick counter's origin: 20 frames in 1000 ms.
    EXPECT_EQ(standIn.titles[0].rfind("F1 Help! fps 20.00 / ", 0), 0u) << standIn.titles[0];
    for (int call = 1; call <= 19; ++call)
        updateStatistics(renderer);
    EXPECT_EQ(standIn.titles.size(), 1u);
    updateStatistics(renderer);
    EXPECT_EQ(standIn.titles.size(), 2u);
}

// The rate uses the unsigned 32-bit difference of two tick counts, also across the wrap.
TEST_F(FrameStep, TitleShowsRateAndCounters)
{
    struct Case {
        uint32_t last, now;
        const char* rate;
    };
    const Case cases[] = {
        {4294967290u, 10u, "1250.00"},  // 16 ms across the wrap
        {4294966296u, 1000u, "10.00"},  // 2000 ms across the wrap
        {4294967295u, 0u, "20000.00"},  // 1 ms, the wrap itself
        {4294967294u, 0u, "10000.00"},
        {4294967295u, 4294967295u, "inf"},
        {5000u, 5400u, "50.00"},
        {7u, 7u, "inf"},               // no time at all: an infinite rate, not an error
        {0u, 3u, "6666.67"},
        {100u, 4294967295u, "0.00"},
        {4000u, 2000u, "0.00"},        // almost 49.7 days
    };
    renderer.rayCounters.raysTotal = 123456;
    renderer.rayCounters.shadowRays = 7890;
    renderer.rayCounters.primaryRays = 4321;
    renderer.rayCounters.shadowCacheHits = 55;
    for (const Case& c : cases) {
        standIn.titles.clear();
        renderer.lastStatsTime = c.last;
        renderer.frameCounter = 20;
        standIn.ticks = c.now;
        updateStatistics(renderer);
        ASSERT_EQ(standIn.titles.size(), 1u);
        EXPECT_EQ(standIn.titles[0],
                  std::string("F1 Help! fps ") + c.rate +
                      " / rays total 123456/shadow 7890/first 4321/shadowCacheHit 55");
        EXPECT_EQ(renderer.lastStatsTime, c.now);
        EXPECT_EQ(renderer.frameCounter, 1);
    }
}

// A run whose updates come every second, across the wrap: every title shows 20 frames a second.
TEST_F(FrameStep, RateStaysRightThroughTheWrap)
{
    renderer.lastStatsTime = 4294967295u - 1499;  // updates at -500, 500, 1500 ms around the wrap
    standIn.ticks = 4294967295u - 499;
    standIn.tickStep = 1000;
    for (int call = 0; call < 61; ++call)
        updateStatistics(renderer);
    ASSERT_EQ(standIn.titles.size(), 3u);
    for (const std::string& title : standIn.titles)
        EXPECT_EQ(title.rfind("F1 Help! fps 20.00 / ", 0), 0u) << title;
    EXPECT_EQ(renderer.lastStatsTime, 1500u);
}

// A whole frame step in the tests' scene: the 21st shows the 20th frame's counters, and the
// camera and the animation share the one tick read per frame.
TEST_F(FrameStep, WholeStepsTraceTheSceneAndReportThePreviousFrame)
{
    selectResolution(renderer.settings, 0);
    applyDisplayMapping(renderer, window, window.width, window.height);
    standIn.ticks = 5000;
    standIn.tickStep = 700;
    for (int frame = 1; frame <= 20; ++frame)
        frameStep(renderer, window);
    EXPECT_TRUE(standIn.titles.empty());
    const RayCounters& rays = renderer.rayCounters;
    EXPECT_GT(rays.primaryRays, 0);
    EXPECT_GE(rays.raysTotal, rays.primaryRays);
    std::string expected = "/ rays total " + std::to_string(rays.raysTotal) + "/shadow " +
                           std::to_string(rays.shadowRays) + "/first " +
                           std::to_string(rays.primaryRays) + "/shadowCacheHit " +
                           std::to_string(rays.shadowCacheHits);

    // Frame 21 reads the tick for the statistics, then once more for its picture.
    uint32_t statsTick = standIn.ticks;
    uint32_t frameTick = statsTick + standIn.tickStep;
    frameStep(renderer, window);
    ASSERT_EQ(standIn.titles.size(), 1u);
    EXPECT_NE(standIn.titles[0].find(expected), std::string::npos) << standIn.titles[0];
    EXPECT_EQ(renderer.lastStatsTime, statsTick);

    Vec3 seenHalfSize = frameScene.boxes[3].halfSize;
    Camera atFrameTick;
    updateCamera(atFrameTick, renderer.settings, frameSceneOrbitRadius, frameTick);
    EXPECT_EQ(frameScene.animatedAt, animTime(frameTick));
    frameSceneHooks.animateScene(animTime(frameTick));
    EXPECT_EQ(renderer.camera.eye.x, atFrameTick.eye.x);
    EXPECT_EQ(renderer.camera.eye.z, atFrameTick.eye.z);
    EXPECT_EQ(seenHalfSize.x, frameScene.boxes[3].halfSize.x);
}

// Keys pressed before a step take effect in that same step's picture.
TEST_F(FrameStep, KeyCommandsApplyToTheSameFrame)
{
    changeRenderSettings(renderer.settings, 0, 8, false, false);
    applyDisplayMapping(renderer, window, window.width, window.height);
    frameStep(renderer, window);
    int coarseRays = renderer.rayCounters.primaryRays;
    window.keyDown[vkDown] = true;
    frameStep(renderer, window);
    EXPECT_EQ(renderer.settings.gridStep, 4);
    EXPECT_GT(renderer.rayCounters.primaryRays, coarseRays);
    window.keyDown['H'] = true;
    frameStep(renderer, window);
    EXPECT_EQ(renderer.settings.traceWidth, 320);
    // The camera maps the new resolution: 320 columns span the view's width.
    const Camera& view = renderer.camera;
    Vec3 across = subtract(pixelDirection(view, 320, 0), pixelDirection(view, 0, 0));
    EXPECT_NEAR(std::sqrt(dot(across, across)), 2.0f * view.tanHalfFovX, 1e-5f);
    EXPECT_GE(renderer.rayCounters.primaryRays, (320 / 4) * (240 / 4));
}

}  // namespace
