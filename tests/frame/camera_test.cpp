// camera_test.cpp -- the orbit: where the eye stands for a millisecond count, the view it
// looks with, and the animation time of the same count
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "frame/frame.h"
#include "tests/support/settings_scope.h"

namespace {

constexpr float close = 2e-6f;
constexpr float tanHalfFovXValue = 0.9999997f;
constexpr float tanHalfFovYValue = 0.67031598f;

void expectNear(const Vec3& v, float x, float y, float z, float tolerance)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// A fresh camera at 640 x 480, on boxtrace's orbit unless a test says otherwise.
class CameraTest : public ::testing::Test {
protected:
    void place(uint32_t count) { updateCamera(camera, settings, orbitRadius, count); }

    RenderSettings settings = settingsAt(resolution640);
    float orbitRadius = 5.0f;
    Camera camera = {};
};

TEST_F(CameraTest, BoxSceneAtCountZero)
{
    orbitRadius = 5.0f;
    place(0);
    expectNear(camera.eye, 5.0f, 7.0f, 0.0f, 0.0f);
    expectNear(camera.target, 0.0f, 1.0f, 0.0f, 0.0f);
    expectNear(camera.forward, -0.640184f, -0.768221f, 0.0f, close);
    expectNear(camera.right, 0.0f, 0.0f, 1.0f, close);
    expectNear(camera.up, -0.768221f, 0.640184f, 0.0f, close);
    expectNear(camera.baseDirection, -0.125233f, -1.197347f, -1.0f, close);
    expectNear(camera.columnStep, 0.0f, 0.0f, 0.003125f, 1e-8f);
    expectNear(camera.rowStep, -0.002146f, 0.001788f, 0.0f, 1e-6f);
    EXPECT_EQ(camera.tanHalfFovX, tanHalfFovXValue);
    EXPECT_EQ(camera.tanHalfFovY, tanHalfFovYValue);
}

TEST_F(CameraTest, SphereSceneAtCountZero)
{
    orbitRadius = 7.5f;
    place(0);
    expectNear(camera.eye, 7.5f, 7.0f, 0.0f, 0.0f);
    expectNear(camera.forward, -0.780869f, -0.624695f, 0.0f, close);
    expectNear(camera.right, 0.0f, 0.0f, 1.0f, close);
}

TEST_F(CameraTest, LowestPointIsHalfARevolutionOn)
{
    for (float radius : {5.0f, 7.5f}) {
        orbitRadius = radius;
        place(9425);
        expectNear(camera.eye, -radius, 2.0f, 0.0f, 1e-3f);
        EXPECT_LT(camera.eye.z, 0.0f) << "just past the half revolution, moving on towards -z";
        EXPECT_GT(camera.up.y, 0.0f) << "rows increase towards the sky";
    }
}

// The mirrored basis: right = (forward.z, 0, -forward.x), up = forward x right.
TEST_F(CameraTest, BasisIsOrthonormalAndMirrored)
{
    for (uint32_t count : {0u, 1234u, 4712u, 9425u, 15000u, 4000000000u}) {
        place(count);
        const Camera& c = camera;
        EXPECT_NEAR(dot(c.forward, c.forward), 1.0f, 1e-6f) << count;
        EXPECT_NEAR(dot(c.right, c.right), 1.0f, 1e-6f) << count;
        EXPECT_NEAR(dot(c.up, c.up), 1.0f, 1e-6f) << count;
        EXPECT_NEAR(dot(c.forward, c.right), 0.0f, 1e-6f) << count;
        EXPECT_NEAR(dot(c.forward, c.up), 0.0f, 1e-6f) << count;
        EXPECT_EQ(c.right.y, 0.0f) << count;
        float horizontal = std::sqrt(c.forward.x * c.forward.x + c.forward.z * c.forward.z);
        EXPECT_NEAR(c.right.x, c.forward.z / horizontal, 1e-6f) << count;
        EXPECT_NEAR(c.right.z, -c.forward.x / horizontal, 1e-6f) << count;
        EXPECT_GT(c.up.y, 0.0f) << count;
        Vec3 toTarget = subtract(c.target, c.eye);
        normalise(toTarget);
        EXPECT_NEAR(dot(toTarget, c.forward), 1.0f, 1e-6f) << count;
    }
}

// Above 2^24 ms the float count, and so the animation, steps by 2 ms; the camera does not.
TEST_F(CameraTest, AnimationTimeLosesMillisecondsTheCameraKeeps)
{
    EXPECT_EQ(animTime(0), 0.0f);
    EXPECT_EQ(animTime(1), 0.0004f);
    EXPECT_EQ(animTime(1000), 1000.0f * 0.0004f);
    EXPECT_EQ(animTime(16777216u), animTime(16777217u));
    EXPECT_LT(animTime(16777216u), animTime(16777218u));
    EXPECT_TRUE(std::isfinite(animTime(0xFFFFFFFFu)));
    EXPECT_GT(animTime(0xFFFFFFFFu), 1.7e6f);  // 4294967296 ms as a float, times 0.0004

    place(16777216u);
    Vec3 first = camera.eye;
    place(16777217u);
    Vec3 second = camera.eye;
    EXPECT_TRUE(first.x != second.x || first.z != second.z);
}

// At the counter's last value the camera is still on its orbit; when the counter wraps it is
// back at the start bit for bit, and so is the animation time.
TEST_F(CameraTest, CounterWrapReturnsToTheStart)
{
    orbitRadius = 5.0f;
    place(0);
    Camera start = camera;

    place(0xFFFFFFFFu);
    const Camera late = camera;
    for (float v : {late.eye.x, late.eye.y, late.eye.z, late.forward.x, late.forward.y,
                    late.forward.z, late.baseDirection.x, late.baseDirection.y,
                    late.baseDirection.z})
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(std::hypot(late.eye.x, late.eye.z), 5.0f, 1e-4f);
    EXPECT_NEAR(late.eye.y, 4.5f + 2.5f * late.eye.x / 5.0f, 1e-4f);
    EXPECT_NEAR(dot(late.forward, late.forward), 1.0f, 1e-6f);
    EXPECT_NE(late.eye.z, start.eye.z);

    place(0);
    EXPECT_EQ(std::memcmp(&camera, &start, sizeof(Camera)), 0)
        << "the camera at tick 0 after the wrap must be the camera at start";
    expectNear(camera.eye, 5.0f, 7.0f, 0.0f, 0.0f);
    EXPECT_EQ(animTime(0), 0.0f);
}

TEST_F(CameraTest, StepsFollowTheResolutionInForce)
{
    settings = settingsAt(0);
    place(0);
    EXPECT_FLOAT_EQ(camera.columnStep.z, tanHalfFovXValue * (2.0f / 160.0f));
    EXPECT_EQ(camera.traceWidth, 160);
    EXPECT_EQ(camera.traceHeight, 120);
    selectResolution(settings, resolution1024);
    place(0);
    EXPECT_FLOAT_EQ(camera.columnStep.z, tanHalfFovXValue * (2.0f / 1024.0f));
    EXPECT_EQ(camera.traceWidth, 1024);
    // The view maps the whole grid: its centre pixel looks along forward.
    Vec3 centre = unitPixelDirection(camera, 512, 384);
    EXPECT_NEAR(dot(centre, camera.forward), 1.0f, 1e-6f);
}

// One revolution of the orbit takes 2 pi / 0.00033333333 ms, about 18849.6.
TEST_F(CameraTest, OneRevolutionBringsTheEyeBack)
{
    EXPECT_NEAR(cameraRevolutionMs(), 18849.56, 0.01);
    place(0);
    Vec3 start = camera.eye;
    place(static_cast<uint32_t>(std::lround(cameraRevolutionMs())));
    expectNear(camera.eye, start.x, start.y, start.z, 2e-3f);
}

}  // namespace
