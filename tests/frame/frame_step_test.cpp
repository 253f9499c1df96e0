// frame_step_test.cpp -- statistics in the title, the key commands, and one whole frame step
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "scenes/boxes/box_scene.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "tests/support/fake_platform.h"
#include "tests/support/gl_context.h"
#include "tests/support/settings_scope.h"

namespace {

constexpr int surfaceWidth = 640;
constexpr int surfaceHeight = 480;

// Process-wide state back to how a program starts, in a 640 x 480 window.
class FrameStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(makeTestContext(surfaceWidth, surfaceHeight, reason)) << reason;
        fakeReset();
        std::memset(keyDown, 0, sizeof keyDown);
        frameCounter = 0;
        lastStatsTime = 0;
        changeRenderSettings(2, 4, false, false);
        // The stand-in's window; drawing goes to the offscreen context, current all along.
        ASSERT_TRUE(openRenderWindow(windowCaption, surfaceWidth, surfaceHeight, startColourBits, 0));
        fake.calls.clear();
        fake.boxes.clear();
    }

    void TearDown() override
    {
        closeRenderWindow();
    }

    static void press(int key)
    {
        keyDown[key] = true;
        applyKeyCommands();
        EXPECT_FALSE(keyDown[key]) << "entry of key " << key << " left set";
    }

    // What the display mapping sets: a full-window viewport.
    static bool viewportIsWindow()
    {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        return viewport[0] == 0 && viewport[1] == 0 && viewport[2] == windowWidth &&
               viewport[3] == windowHeight;
    }
};

TEST_F(FrameStep, UpAndDownStepTheGridWithinItsBounds)
{
    const int upwards[] = {8, 16, 32, 32};
    for (int expected : upwards) {
        press(vkUp);
        EXPECT_EQ(renderSettings.gridStep, expected);
    }
    selectGridStep(4);
    const int downwards[] = {2, 2};
    for (int expected : downwards) {
        press(vkDown);
        EXPECT_EQ(renderSettings.gridStep, expected);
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
        selectResolution(c.startIndex);
        glViewport(0, 0, 1, 1);
        press(c.key);
        EXPECT_EQ(renderSettings.resolutionIndex, c.index);
        EXPECT_EQ(renderSettings.traceWidth, resolutionTable[c.index].width);
        EXPECT_EQ(renderSettings.traceHeight, resolutionTable[c.index].height);
        EXPECT_TRUE(viewportIsWindow());
    }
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
    EXPECT_TRUE(renderSettings.showSamplePoints);
    press('F');
    EXPECT_FALSE(renderSettings.showSamplePoints);
    press('B');
    EXPECT_TRUE(renderSettings.showObjectRects);
    EXPECT_FALSE(renderSettings.showSamplePoints);
    press('B');
    EXPECT_FALSE(renderSettings.showObjectRects);
    press('X');
    EXPECT_EQ(lightCount, 1u);
    press('X');
    EXPECT_EQ(lightCount, 2u);
}

TEST_F(FrameStep, F1ShowsTheAboutBoxOwnedByTheWindow)
{
    press(vkF1);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].caption, "About");
    EXPECT_EQ(fake.boxes[0].text.rfind("VXR Realtime Raytracing", 0), 0u) << fake.boxes[0].text;
    EXPECT_GT(fake.boxes[0].text.size(), std::strlen("VXR Realtime Raytracing\n"));
    EXPECT_TRUE(fake.boxes[0].ownedByWindow);
    EXPECT_FALSE(fake.boxes[0].yesNo);
    applyKeyCommands();
    EXPECT_EQ(fake.boxes.size(), 1u);
}

// All set keys act in one call, in table order: Up before Down, H before L.
TEST_F(FrameStep, SeveralKeysActInTableOrder)
{
    changeRenderSettings(5, 32, false, false);
    for (int key : {int(vkUp), int(vkDown), int('H'), int('L'), int('F'), int('X')})
        keyDown[key] = true;
    applyKeyCommands();
    EXPECT_EQ(renderSettings.gridStep, 16);        // Down first would give 32
    EXPECT_EQ(renderSettings.resolutionIndex, 4);  // L first would give 5
    EXPECT_TRUE(renderSettings.showSamplePoints);
    EXPECT_EQ(lightCount, 1u);
    for (int key : {int(vkUp), int(vkDown), int('H'), int('L'), int('F'), int('X')})
        EXPECT_FALSE(keyDown[key]);
}

// Escape and F8 belong to the main loop; the frame step leaves them, and unset keys, alone.
TEST_F(FrameStep, KeysOfTheMainLoopAreLeftSet)
{
    keyDown[vkEscape] = true;
    keyDown[vkF8] = true;
    applyKeyCommands();
    EXPECT_TRUE(keyDown[vkEscape]);
    EXPECT_TRUE(keyDown[vkF8]);
    EXPECT_EQ(renderSettings.gridStep, 4);
    EXPECT_EQ(renderSettings.resolutionIndex, 2);
    EXPECT_EQ(lightCount, 2u);
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(FrameStep, TitleIsRewrittenOnEvery20thCall)
{
    fake.ticks = 1000;
    for (int call = 1; call <= 20; ++call)
        updateStatistics();
    EXPECT_TRUE(fake.titles.empty());
    EXPECT_EQ(fakeCallCount("platformTicks"), 0);
    updateStatistics();
    ASSERT_EQ(fake.titles.size(), 1u);
    EXPECT_EQ(fakeCallCount("platformTicks"), 1);
    EXPECT_EQ(lastStatsTime, 1000u);
    EXPECT_EQ(frameCounter, 1);
    // From the tick counter's origin: 20 frames in 1000 ms.
    EXPECT_EQ(fake.titles[0].rfind("F1 Help! fps 20.00 / ", 0), 0u) << fake.titles[0];
    for (int call = 1; call <= 19; ++call)
        updateStatistics();
    EXPECT_EQ(fake.titles.size(), 1u);
    updateStatistics();
    EXPECT_EQ(fake.titles.size(), 2u);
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
    rayCounters.raysTotal = 123456;
    rayCounters.shadowRays = 7890;
    rayCounters.primaryRays = 4321;
    rayCounters.shadowCacheHits = 55;
    for (const Case& c : cases) {
        fake.titles.clear();
        lastStatsTime = c.last;
        frameCounter = 20;
        fake.ticks = c.now;
        updateStatistics();
        ASSERT_EQ(fake.titles.size(), 1u);
        EXPECT_EQ(fake.titles[0], std::string("F1 Help! fps ") + c.rate +
                                      " / rays total 123456/shadow 7890/first 4321/shadowCacheHit 55");
        EXPECT_EQ(lastStatsTime, c.now);
        EXPECT_EQ(frameCounter, 1);
    }
}

// A run whose updates come every second, across the wrap: every title shows 20 frames a second.
TEST_F(FrameStep, RateStaysRightThroughTheWrap)
{
    lastStatsTime = 4294967295u - 1499;  // updates at -500, 500, 1500 ms around the wrap
    fake.ticks = 4294967295u - 499;
    fake.tickStep = 1000;
    for (int call = 0; call < 61; ++call)
        updateStatistics();
    ASSERT_EQ(fake.titles.size(), 3u);
    for (const std::string& title : fake.titles)
        EXPECT_EQ(title.rfind("F1 Help! fps 20.00 / ", 0), 0u) << title;
    EXPECT_EQ(lastStatsTime, 1500u);
}

// A whole frame step in the box scene: the 21st shows the 20th frame's counters, and the
// camera and the animation share the one tick read per frame.
TEST_F(FrameStep, WholeStepsTraceTheSceneAndReportThePreviousFrame)
{
    selectResolution(0);
    applyDisplayMapping(windowWidth, windowHeight);
    fake.ticks = 5000;
    fake.tickStep = 700;
    for (int frame = 1; frame <= 20; ++frame)
        frameStep();
    EXPECT_TRUE(fake.titles.empty());
    const RayCounters& rays = rayCounters;
    EXPECT_GT(rays.primaryRays, 0);
    EXPECT_GE(rays.raysTotal, rays.primaryRays);
    std::string expected = "/ rays total " + std::to_string(rays.raysTotal) + "/shadow " +
                           std::to_string(rays.shadowRays) + "/first " +
                           std::to_string(rays.primaryRays) + "/shadowCacheHit " +
                           std::to_string(rays.shadowCacheHits);

    // Frame 21 reads the tick for the statistics, then once more for its picture.
    uint32_t statsTick = fake.ticks;
    uint32_t frameTick = statsTick + fake.tickStep;
    frameStep();
    ASSERT_EQ(fake.titles.size(), 1u);
    EXPECT_NE(fake.titles[0].find(expected), std::string::npos) << fake.titles[0];
    EXPECT_EQ(lastStatsTime, statsTick);

    Camera seen = camera;
    Vec3 seenHalfSize = boxes::sceneBoxes[7]->halfSize;
    updateCamera(frameTick);
    boxes::animateScene(animTime(frameTick));
    EXPECT_EQ(seen.eye.x, camera.eye.x);
    EXPECT_EQ(seen.eye.z, camera.eye.z);
    EXPECT_EQ(seenHalfSize.x, boxes::sceneBoxes[7]->halfSize.x);
}

// Keys pressed before a step take effect in that same step's picture.
TEST_F(FrameStep, KeyCommandsApplyToTheSameFrame)
{
    changeRenderSettings(0, 8, false, false);
    applyDisplayMapping(windowWidth, windowHeight);
    frameStep();
    int coarseRays = rayCounters.primaryRays;
    keyDown[vkDown] = true;
    frameStep();
    EXPECT_EQ(renderSettings.gridStep, 4);
    EXPECT_GT(rayCounters.primaryRays, coarseRays);
    keyDown['H'] = true;
    frameStep();
    EXPECT_EQ(renderSettings.traceWidth, 320);
    // The camera maps the new resolution: 320 columns span the view's width.
    Vec3 across = subtract(pixelDirection(camera, 320, 0), pixelDirection(camera, 0, 0));
    EXPECT_NEAR(std::sqrt(dot(across, across)), 2.0f * camera.tanHalfFovX, 1e-5f);
    EXPECT_GE(rayCounters.primaryRays, (320 / 4) * (240 / 4));
}

}  // namespace
