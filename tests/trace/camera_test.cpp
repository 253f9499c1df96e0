// camera_test.cpp -- the orbit, the pixel mapping and the view projection
#include <cmath>

#include <gtest/gtest.h>

#include "frame/camera.h"
#include "frame/settings.h"
#include "trace_fixtures.h"

// The camera reads the orbit radius of the program's scene; the tests set it per case.
float orbitRadius = 5.0f;

namespace {

constexpr float close = 2e-6f;

void expectNear(const Vec3& v, float x, float y, float z, float tolerance)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

class CameraTest : public ::testing::Test {
protected:
    void TearDown() override { orbitRadius = savedRadius; }
    float savedRadius = orbitRadius;
    ResolutionScope resolution{resolution640};
};

TEST_F(CameraTest, BoxSceneAtCountZero)
{
    orbitRadius = 5.0f;
    updateCamera(0);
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
    updateCamera(0);
    expectNear(camera.eye, 7.5f, 7.0f, 0.0f, 0.0f);
    expectNear(camera.forward, -0.780869f, -0.624695f, 0.0f, close);
    expectNear(camera.right, 0.0f, 0.0f, 1.0f, close);
}

TEST_F(CameraTest, LowestPointIsHalfARevolutionOn)
{
    for (float radius : {5.0f, 7.5f}) {
        orbitRadius = radius;
        updateCamera(9425);
        expectNear(camera.eye, -radius, 2.0f, 0.0f, 1e-3f);
        EXPECT_LT(camera.eye.z, 0.0f) << "just past the half revolution, moving on towards -z";
        EXPECT_GT(camera.up.y, 0.0f) << "rows increase towards the sky";
    }
}

// The mirrored basis: right = (forward.z, 0, -forward.x), up = forward x right.
TEST_F(CameraTest, BasisIsOrthonormalAndMirrored)
{
    for (uint32_t count : {0u, 1234u, 4712u, 9425u, 15000u, 4000000000u}) {
        updateCamera(count);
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

TEST_F(CameraTest, PixelDirectionCornersAndCentre)
{
    for (int index : {0, 2, 3, 5}) {
        ResolutionScope scope(index);
        updateCamera(777);
        Vec3 base = pixelDirection(0, 0);
        EXPECT_EQ(base.x, camera.baseDirection.x);
        EXPECT_EQ(base.y, camera.baseDirection.y);
        EXPECT_EQ(base.z, camera.baseDirection.z);
        Vec3 centre = pixelDirection(traceWidth / 2, traceHeight / 2);
        normalise(centre);
        expectNear(centre, camera.forward.x, camera.forward.y, camera.forward.z, 1e-5f);
        // Column traceWidth is the other edge of the view: 45 degrees off forward.
        Vec3 edge = pixelDirection(traceWidth, traceHeight / 2);
        normalise(edge);
        EXPECT_NEAR(dot(edge, camera.forward), std::sqrt(0.5f), 1e-5f);
        EXPECT_GT(dot(edge, camera.right), 0.0f);
    }
}

// Projecting eye + pixelDirection(c, r) gives back (c, r), also far outside the grid.
TEST_F(CameraTest, ProjectionInvertsPixelDirection)
{
    for (int index : {3, 5}) {
        ResolutionScope scope(index);
        for (uint32_t count : {0u, 3000u, 9425u, 12345u}) {
            updateCamera(count);
            for (int c = -600; c <= traceWidth + 600; c += 97) {
                for (int r = -400; r <= traceHeight + 400; r += 89) {
                    Vec3 point = add(camera.eye, pixelDirection(c, r));
                    Vec3 v = viewSpace(camera, point);
                    ASSERT_GT(v.z, 0.0f);
                    EXPECT_NEAR(projectColumn(camera, v), c, 0.01f) << c << "," << r;
                    EXPECT_NEAR(projectRow(camera, v), r, 0.01f) << c << "," << r;
                }
            }
        }
    }
}

// Above 2^24 ms the float count, and so the animation, steps by 2 ms; the camera does not.
TEST_F(CameraTest, AnimationTimeLosesMillisecondsTheCameraKeeps)
{
    EXPECT_EQ(animTime(0), 0.0f);
    EXPECT_EQ(animTime(1000), 1000.0f * 0.0004f);
    EXPECT_EQ(animTime(16777216u), animTime(16777217u));
    EXPECT_LT(animTime(16777216u), animTime(16777218u));

    updateCamera(16777216u);
    Vec3 first = camera.eye;
    updateCamera(16777217u);
    Vec3 second = camera.eye;
    EXPECT_TRUE(first.x != second.x || first.z != second.z);
}

TEST_F(CameraTest, CounterWrapReturnsToTheStart)
{
    updateCamera(0xFFFFFFFFu);
    Vec3 beforeWrap = camera.eye;
    updateCamera(0);
    expectNear(camera.eye, orbitRadius, 7.0f, 0.0f, 0.0f);
    EXPECT_NE(beforeWrap.z, camera.eye.z);
    EXPECT_EQ(animTime(0), 0.0f);
}

TEST_F(CameraTest, StepsFollowTheResolutionInForce)
{
    ResolutionScope scope(0);
    updateCamera(0);
    EXPECT_FLOAT_EQ(camera.columnStep.z, tanHalfFovXValue * (2.0f / 160.0f));
    selectResolution(resolution1024);
    updateCamera(0);
    EXPECT_FLOAT_EQ(camera.columnStep.z, tanHalfFovXValue * (2.0f / 1024.0f));
}

}  // namespace
