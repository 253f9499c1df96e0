// screen_rect_test.cpp -- sphere rectangles, and the culling property of every rectangle:
// no pixel whose primary ray hits an object lies outside it
#include <cmath>

#include <gtest/gtest.h>

#include "frame/camera.h"
#include "frame/settings.h"
#include "trace/trace.h"
#include "trace_fixtures.h"

namespace {

// Eye (0, 0, 10) looking down -z, columns increasing towards -x, at 640 x 480.
class SphereRect : public ::testing::Test {
protected:
    void place(Vec3 centre, float radius)
    {
        sphere.setSphere(centre, radius);
        sphere.prepareFrame(view);
    }
    void expectRect(int minColumn, int maxColumn, int minRow, int maxRow)
    {
        EXPECT_EQ(sphere.screenRect.minColumn, minColumn);
        EXPECT_EQ(sphere.screenRect.maxColumn, maxColumn);
        EXPECT_EQ(sphere.screenRect.minRow, minRow);
        EXPECT_EQ(sphere.screenRect.maxRow, maxRow);
    }

    ResolutionScope resolution{resolution640};
    Camera view = handView(Vec3{0.0f, 0.0f, 10.0f}, Vec3{0.0f, 0.0f, -1.0f},
                           Vec3{-1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    Sphere sphere;
};

// cx = 320, ex = 352, dx = 31; cy = 240, ey = 275.804, dy = 35; plus the margin of 4. The
// exact image (columns 287.8 to 352.2) lies inside, so the estimate stands.
TEST_F(SphereRect, WorkedExampleAtTheCentreOfTheView)
{
    place(Vec3{0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(sphere.coversAll, 0);
    expectRect(285, 355, 201, 279);
    EXPECT_EQ(sphere.eyeDistanceSquared, 100.0f);
}

TEST_F(SphereRect, ClampedToTheGrid)
{
    place(Vec3{10.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(sphere.screenRect.minColumn, 0);
    EXPECT_GT(sphere.screenRect.maxColumn, 0);
    place(Vec3{-10.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(sphere.screenRect.maxColumn, traceWidth - 1);
    EXPECT_LT(sphere.screenRect.minColumn, traceWidth - 1);
    place(Vec3{0.0f, -6.7f, 0.0f}, 1.0f);
    EXPECT_EQ(sphere.screenRect.minRow, 0);
    place(Vec3{0.0f, 6.7f, 0.0f}, 1.0f);
    EXPECT_EQ(sphere.screenRect.maxRow, traceHeight - 1);
}

// Near the side of the view the image is stretched well beyond the estimate, which here
// gives only columns 36 to 122.
TEST_F(SphereRect, WidenedToTheWholeImageNearTheSide)
{
    place(Vec3{6.0f, 0.0f, 2.0f}, 1.0f);
    EXPECT_EQ(sphere.coversAll, 0);
    // The tangent lines from the eye to the circle of radius 1 about (x, depth) = (6, 8):
    // slopes (6 * 8 -+ sqrt(36 + 63)) / 63, with 63 = 8 * 8 - 1.
    double inner = (48.0 - std::sqrt(99.0)) / 63.0;
    double outer = (48.0 + std::sqrt(99.0)) / 63.0;
    double outerColumn = (-outer / tanHalfFovXValue + 1.0) * 320.0;
    double innerColumn = (-inner / tanHalfFovXValue + 1.0) * 320.0;
    ASSERT_GT(outerColumn, 20.0);
    EXPECT_LE(sphere.screenRect.minColumn, std::floor(outerColumn));
    EXPECT_GE(sphere.screenRect.minColumn, std::floor(outerColumn) - 2) << "no looser than needed";
    EXPECT_GE(sphere.screenRect.maxColumn, std::ceil(innerColumn));
    EXPECT_LE(sphere.screenRect.maxColumn, std::ceil(innerColumn) + 2) << "no looser than needed";
}

TEST_F(SphereRect, BehindTheEyeCoversAll)
{
    place(Vec3{0.0f, 0.0f, 20.0f}, 1.0f);
    EXPECT_EQ(sphere.coversAll, 1);
    expectRect(traceWidth, 0, traceHeight, 0);
    EXPECT_NE(sphere.coversPixel(5, 400), 0);
}

// The centre is in front, but the sphere reaches through the eye's plane: its image has no
// bound, so every pixel is tested.
TEST_F(SphereRect, ReachingTheEyePlaneCoversAll)
{
    place(Vec3{3.0f, 0.0f, 9.5f}, 1.0f);
    EXPECT_EQ(sphere.coversAll, 1);
    expectRect(traceWidth, 0, traceHeight, 0);
    place(Vec3{0.0f, 0.0f, 9.0f}, 1.0f);
    EXPECT_EQ(sphere.coversAll, 1);
}

// A tiny sphere just in front of the eye's plane projects far beyond any int.
TEST_F(SphereRect, ProjectionTooFarOutCoversAll)
{
    view.eye = Vec3{0.0f, 0.0f, 0.0f};
    place(Vec3{-1.0f, 0.5f, -1e-20f}, 1e-25f);
    EXPECT_EQ(sphere.coversAll, 1);
    place(Vec3{std::nanf(""), 0.0f, -3.0f}, 1.0f);
    EXPECT_EQ(sphere.coversAll, 1);
}

// ---- The culling property over seeded random scenes ----

Vec3 unitDirection(int column, int row)
{
    Vec3 d = pixelDirection(column, row);
    normalise(d);
    return d;
}

// A point at the given distance from the eye along the ray through a real pixel position,
// which may lie beyond the grid.
Vec3 pointThroughPixel(TestRandom& random, double distance)
{
    double column = random.uniform(-0.3, 1.3) * traceWidth;
    double row = random.uniform(-0.3, 1.3) * traceHeight;
    Vec3 d = add(add(camera.baseDirection, scale(camera.columnStep, static_cast<float>(column))),
                 scale(camera.rowStep, static_cast<float>(row)));
    normalise(d);
    return add(camera.eye, scale(d, static_cast<float>(distance)));
}

void randomCamera(TestRandom& random)
{
    orbitRadius = static_cast<float>(random.uniform(3.0, 10.0));
    updateCamera(static_cast<uint32_t>(random.uniform(0.0, 4294967295.0)));
}

// Scans the whole grid; fails at the first pixel that sees the object outside its
// rectangle. Returns how many pixels saw it.
int expectRectHoldsEveryHit(SceneObject& object, uint64_t seed)
{
    int hits = 0;
    for (int row = 0; row < traceHeight; row++) {
        for (int column = 0; column < traceWidth; column++) {
            float t;
            if (!object.intersectPrimary(unitDirection(column, row), t) || !(t > 0.0f))
                continue;
            hits++;
            if (!object.coversPixel(column, row)) {
                const ScreenRect& r = object.screenRect;
                ADD_FAILURE() << "seed " << seed << " at " << traceWidth << "x" << traceHeight
                              << ": pixel (" << column << ", " << row << ") sees the object, "
                              << "rectangle columns " << r.minColumn << ".." << r.maxColumn
                              << ", rows " << r.minRow << ".." << r.maxRow;
                return hits;
            }
        }
    }
    return hits;
}

class RectProperty : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { orbitRadius = savedRadius; }
    float savedRadius = orbitRadius;
    // Each case scans the whole grid; the larger grid gets fewer cases.
    int cases() const { return traceWidth > 640 ? 20 : 40; }
};

TEST_P(RectProperty, SphereRectHoldsEveryVisiblePixel)
{
    ResolutionScope scope(GetParam());
    int checked = 0;
    for (uint64_t seed = 1; seed <= static_cast<uint64_t>(cases()); seed++) {
        TestRandom random(seed * 7919 + GetParam());
        randomCamera(random);
        float radius = static_cast<float>(random.uniform(0.1, 4.0));
        Vec3 centre = pointThroughPixel(random, random.uniform(radius + 0.2, 40.0));
        Sphere sphere;
        sphere.setSphere(centre, radius);
        sphere.prepareFrame(camera);
        if (sphere.coversAll)
            continue;
        if (expectRectHoldsEveryHit(sphere, seed) > 0)
            checked++;
        if (HasFailure())
            return;
    }
    EXPECT_GT(checked, cases() / 2) << "too few cases saw their sphere";
}

TEST_P(RectProperty, BoxRectHoldsEveryVisiblePixel)
{
    ResolutionScope scope(GetParam());
    int checked = 0;
    for (uint64_t seed = 1; seed <= static_cast<uint64_t>(cases()); seed++) {
        TestRandom random(seed * 104729 + GetParam());
        randomCamera(random);
        Vec3 halfSize = {static_cast<float>(random.uniform(0.05, 3.0)),
                         static_cast<float>(random.uniform(0.05, 3.0)),
                         static_cast<float>(random.uniform(0.05, 3.0))};
        Vec3 centre = pointThroughPixel(random, random.uniform(0.5, 40.0));
        Box box;
        box.setBox(centre, halfSize);
        box.prepareFrame(camera);
        if (box.coversAll)
            continue;
        if (expectRectHoldsEveryHit(box, seed) > 0)
            checked++;
        if (HasFailure())
            return;
    }
    EXPECT_GT(checked, cases() / 3) << "too few cases saw their box";
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RectProperty,
                         ::testing::Values(resolution640, resolution1024),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(resolutionTable[info.param].width) + "x" +
                                    std::to_string(resolutionTable[info.param].height);
                         });

}  // namespace
