// reliability_tickwrap.cpp -- the millisecond counter wrapping from 4294967295 to 0: title
// statistics, camera and animation time
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fake_platform.h"
#include "frame/camera.h"
#include "frame/frame.h"
#include "shell/shell_internal.h"

// A scene that holds nothing: these tests need only the orbit of boxtrace.
float orbitRadius = 5.0f;
bool setupScene()
{
    return true;
}
void animateScene(float) {}

namespace {

constexpr uint32_t lastTick = 4294967295u;

// The frame rate as the title shows it, or "" when the title has none.
std::string titleRate(const std::string& title)
{
    const std::string marker = "fps ";
    size_t start = title.find(marker);
    if (start == std::string::npos)
        return "";
    start += marker.size();
    return title.substr(start, title.find(' ', start) - start);
}

struct StatsCase {
    uint32_t previous;  // tick of the last statistics update
    uint32_t now;       // tick of this one
    const char* rate;   // 20 frames over the 32-bit difference
};

// The title goes to a window: the tests pretend that one is open.
void resetWithWindow()
{
    fakeReset();
    mainWindow = true;
}

class StatisticsAcrossWrap : public ::testing::TestWithParam<StatsCase> {
protected:
    void SetUp() override { resetWithWindow(); }
    void TearDown() override { mainWindow = false; }
};

TEST_P(StatisticsAcrossWrap, ElapsedTimeIsThe32BitDifference)
{
    const StatsCase& c = GetParam();
    lastStatsTime = c.previous;
    frameCounter = 20;
    fake.ticks = c.now;
    updateStatistics();
    ASSERT_EQ(fake.titles.size(), 1u);
    EXPECT_EQ(titleRate(fake.titles.back()), c.rate) << fake.titles.back();
    EXPECT_EQ(lastStatsTime, c.now);
    EXPECT_EQ(frameCounter, 1);
}

INSTANTIATE_TEST_SUITE_P(Ticks, StatisticsAcrossWrap,
                         ::testing::Values(StatsCase{lastTick - 999, 1000, "10.00"},  // 2000 ms
                                           StatsCase{lastTick, 0, "20000.00"},       // 1 ms
                                           StatsCase{lastTick - 1, 0, "10000.00"},   // 2 ms
                                           StatsCase{lastTick, lastTick, "inf"},     // 0 ms
                                           StatsCase{4000, 2000, "0.00"}));  // almost 49.7 days

// A run whose updates come every second, across the wrap: every title shows 20 frames a second.
TEST(StatisticsAcrossWrapInARun, RateStaysRightThroughTheWrap)
{
    resetWithWindow();
    frameCounter = 0;
    lastStatsTime = lastTick - 1499;  // updates at -500, 500, 1500 ms around the wrap
    fake.ticks = lastTick - 499;
    fake.tickStep = 1000;
    for (int call = 0; call < 61; ++call)
        updateStatistics();
    ASSERT_EQ(fake.titles.size(), 3u);
    for (const std::string& title : fake.titles)
        EXPECT_EQ(titleRate(title), "20.00") << title;
    EXPECT_EQ(lastStatsTime, 1500u);
    mainWindow = false;
}

TEST(CameraAcrossWrap, TickZeroAfterTheWrapIsTheStartCamera)
{
    updateCamera(0);
    Camera start = camera;
    EXPECT_FLOAT_EQ(start.eye.x, 5.0f);
    EXPECT_FLOAT_EQ(start.eye.y, 7.0f);
    EXPECT_FLOAT_EQ(start.eye.z, 0.0f);

    updateCamera(lastTick);
    const Camera& late = camera;
    for (float v : {late.eye.x, late.eye.y, late.eye.z, late.forward.x, late.forward.y,
                    late.forward.z, late.baseDirection.x, late.baseDirection.y,
                    late.baseDirection.z})
        ASSERT_TRUE(std::isfinite(v));
    // Still on the orbit: radius 5 about the y axis, height 4.5 + 2.5 cos theta.
    EXPECT_NEAR(std::hypot(late.eye.x, late.eye.z), 5.0f, 1e-4f);
    EXPECT_NEAR(late.eye.y, 4.5f + 2.5f * late.eye.x / 5.0f, 1e-4f);
    EXPECT_NEAR(std::sqrt(late.forward.x * late.forward.x + late.forward.y * late.forward.y +
                          late.forward.z * late.forward.z),
                1.0f, 1e-6f);
    EXPECT_NE(std::memcmp(&late, &start, sizeof(Camera)), 0);

    updateCamera(0);
    EXPECT_EQ(std::memcmp(&camera, &start, sizeof(Camera)), 0)
        << "the camera at tick 0 after the wrap must be the camera at start";
}

TEST(AnimationAcrossWrap, AnimationTimeJumpsBackToZero)
{
    float before = animTime(lastTick);
    EXPECT_TRUE(std::isfinite(before));
    EXPECT_GT(before, 1.7e6f);  // 4294967296 ms as a float, times 0.0004
    EXPECT_EQ(animTime(0), 0.0f);
    EXPECT_EQ(animTime(1), 0.0004f);
}

}  // namespace
