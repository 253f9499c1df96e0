// screen_rect_test.cpp -- the screen rectangles of boxes and spheres, when they give up and
// cover every pixel, and the culling property of every rectangle: no pixel whose primary ray
// hits an object lies outside it
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "trace/objects.h"
#include "trace_fixtures.h"

namespace {

// Eye (0, 0, 10) looking down -z, columns increasing towards -x, at 640 x 480.
Camera viewFrom(Vec3 eye)
{
    return handView(eye, Vec3{0.0f, 0.0f, -1.0f}, Vec3{-1.0f, 0.0f, 0.0f},
                    Vec3{0.0f, 1.0f, 0.0f});
}

void expectRect(const SceneObject& object, int minColumn, int maxColumn, int minRow, int maxRow)
{
    EXPECT_EQ(object.screenRect.minColumn, minColumn);
    EXPECT_EQ(object.screenRect.maxColumn, maxColumn);
    EXPECT_EQ(object.screenRect.minRow, minRow);
    EXPECT_EQ(object.screenRect.maxRow, maxRow);
}

// ---- Boxes ----

class BoxRect : public ::testing::Test {
protected:
    Camera view = viewFrom(Vec3{0.0f, 0.0f, 10.0f});
    Box box;
};

TEST_F(BoxRect, SpansTheProjectedCorners)
{
    box.setBox(Vec3{0.0f, 0.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f});
    box.prepareFrame(view);
    EXPECT_FALSE(box.coversAll);
    // The near face at depth 9 decides: 1/9 of the half-width of 320, and of 240 / 0.67.
    expectRect(box, 284, 355, 200, 279);
}

TEST_F(BoxRect, WhollyLeftOfTheViewStillTouchesColumnZero)
{
    box.setBox(Vec3{30.0f, 0.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f});
    box.prepareFrame(view);
    EXPECT_FALSE(box.coversAll);
    EXPECT_EQ(box.screenRect.maxColumn, 0);
    EXPECT_LT(box.screenRect.minColumn, 0);
    EXPECT_TRUE(box.coversPixel(0, 240));
    EXPECT_FALSE(box.coversPixel(1, 240));
}

TEST_F(BoxRect, WhollyRightOfTheViewMissesTheGrid)
{
    box.setBox(Vec3{-30.0f, 0.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f});
    box.prepareFrame(view);
    EXPECT_GT(box.screenRect.minColumn, 639);
    for (int column = 0; column < view.traceWidth; column += 7)
        EXPECT_FALSE(box.coversPixel(column, 240));
}

// ---- Spheres ----

class SphereRect : public ::testing::Test {
protected:
    void place(Vec3 centre, float radius)
    {
        sphere.setSphere(centre, radius);
        sphere.prepareFrame(view);
    }

    Camera view = viewFrom(Vec3{0.0f, 0.0f, 10.0f});
    Sphere sphere;
};

// cx = 320, ex = 352, dx = 31; cy = 240, ey = 275.804, dy = 35; plus the margin of 4. The
// exact image (columns 287.8 to 352.2) lies inside, so the estimate stands.
TEST_F(SphereRect, WorkedExampleAtTheCentreOfTheView)
{
    place(Vec3{0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_FALSE(sphere.coversAll);
    expectRect(sphere, 285, 355, 201, 279);
    EXPECT_EQ(sphere.eyeDistanceSquared, 100.0f);
}

TEST_F(SphereRect, ClampedToTheGrid)
{
    place(Vec3{10.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(sphere.screenRect.minColumn, 0);
    EXPECT_GT(sphere.screenRect.maxColumn, 0);
    place(Vec3{-10.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(sphere.screenRect.maxColumn, view.traceWidth - 1);
    EXPECT_LT(sphere.screenRect.minColumn, view.traceWidth - 1);
    place(Vec3{0.0f, -6.7f, 0.0f}, 1.0f);
    EXPECT_EQ(sphere.screenRect.minRow, 0);
    place(Vec3{0.0f, 6.7f, 0.0f}, 1.0f);
    EXPECT_EQ(sphere.screenRect.maxRow, view.traceHeight - 1);
}

// Near the side of the view the image is stretched well beyond the estimate, which here
// gives only columns 36 to 122.
TEST_F(SphereRect, WidenedToTheWholeImageNearTheSide)
{
    place(Vec3{6.0f, 0.0f, 2.0f}, 1.0f);
    EXPECT_FALSE(sphere.coversAll);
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

// ---- When a rectangle cannot be trusted ----

struct CoversAllCase {
    const char* name;
    bool isSphere;
    Vec3 eye;
    Vec3 centre;
    Vec3 size;        // a box's half-size, or the sphere's radius in x
    bool emptyRect;   // a sphere's rectangle stays (W, 0, H, 0), clamped
};

void PrintTo(const CoversAllCase& c, std::ostream* os)
{
    *os << c.name;
}

class CoversAll : public ::testing::TestWithParam<CoversAllCase> {};

// A point behind the eye, one projecting beyond any int (undefined to convert), or one that
// is not a number: the rectangle is not used, and the object is tested at every pixel.
TEST_P(CoversAll, ObjectIsTestedAtEveryPixel)
{
    const CoversAllCase& c = GetParam();
    Camera view = viewFrom(c.eye);
    Box box;
    Sphere sphere;
    SceneObject* object = &box;
    if (c.isSphere) {
        sphere.setSphere(c.centre, c.size.x);
        object = &sphere;
    } else {
        box.setBox(c.centre, c.size);
    }
    object->prepareFrame(view);
    EXPECT_TRUE(object->coversAll);
    for (int column : {-5, 0, 320, 639, 5000})
        for (int row : {-1, 17, 400})
            EXPECT_TRUE(object->coversPixel(column, row)) << column << ", " << row;
    if (c.emptyRect)
        expectRect(*object, view.traceWidth, 0, view.traceHeight, 0);
}

const Vec3 unitSize = {1.0f, 1.0f, 1.0f};
const Vec3 eyeAtTen = {0.0f, 0.0f, 10.0f};
const Vec3 eyeAtOrigin = {0.0f, 0.0f, 0.0f};

INSTANTIATE_TEST_SUITE_P(
    Shapes, CoversAll,
    ::testing::Values(
        CoversAllCase{"box with a corner behind the eye", false, eyeAtTen, {0, 0, 9.5f}, unitSize,
                      false},
        // Corner 4 lies 1e-7 in front of the eye's plane and projects billions of columns out.
        CoversAllCase{"box corner almost in the eye plane", false, eyeAtOrigin, {-2, 0, -1},
                      {1, 1, 1.0f - 1e-7f}, false},
        CoversAllCase{"box of no number", false, eyeAtTen, {NAN, 0, 0}, unitSize, false},
        CoversAllCase{"sphere behind the eye", true, eyeAtTen, {0, 0, 20}, unitSize, true},
        // The centre is in front, but the sphere reaches through the eye's plane.
        CoversAllCase{"sphere reaching the eye plane", true, eyeAtTen, {3, 0, 9.5f}, unitSize,
                      true},
        CoversAllCase{"sphere around the eye plane", true, eyeAtTen, {0, 0, 9}, unitSize, false},
        CoversAllCase{"tiny sphere just in front of the eye plane", true, eyeAtOrigin,
                      {-1, 0.5f, -1e-20f}, {1e-25f, 0, 0}, false},
        CoversAllCase{"sphere of no number", true, eyeAtOrigin, {NAN, 0, -3}, unitSize, false}),
    [](const ::testing::TestParamInfo<CoversAllCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; p++)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// ---- The culling property over seeded random scenes ----

// A point at the given distance from the eye along the ray through a real pixel position,
// which may lie beyond the grid.
Vec3 pointThroughPixel(const Camera& view, TestRandom& random, double distance)
{
    double column = random.uniform(-0.3, 1.3) * view.traceWidth;
    double row = random.uniform(-0.3, 1.3) * view.traceHeight;
    Vec3 d = add(add(view.baseDirection, scale(view.columnStep, static_cast<float>(column))),
                 scale(view.rowStep, static_cast<float>(row)));
    normalise(d);
    return add(view.eye, scale(d, static_cast<float>(distance)));
}

// Scans the whole grid; fails at the first pixel that sees the object outside its
// rectangle. Returns how many pixels saw it.
int expectRectHoldsEveryHit(const Camera& view, SceneObject& object, uint64_t seed)
{
    int hits = 0;
    for (int row = 0; row < view.traceHeight; row++) {
        for (int column = 0; column < view.traceWidth; column++) {
            Hit hit;
            if (!object.intersectPrimary(unitPixelDirection(view, column, row), hit) ||
                !(hit.t[0] > 0.0f))
                continue;
            hits++;
            if (!object.coversPixel(column, row)) {
                const ScreenRect& r = object.screenRect;
                ADD_FAILURE() << "seed " << seed << " at " << view.traceWidth << "x"
                              << view.traceHeight << ": pixel (" << column << ", " << row
                              << ") sees the object, rectangle columns " << r.minColumn << ".."
                              << r.maxColumn << ", rows " << r.minRow << ".." << r.maxRow;
                return hits;
            }
        }
    }
    return hits;
}

struct GridSize {
    int width, height;
};

class RectProperty : public ::testing::TestWithParam<GridSize> {
protected:
    // Each case scans the whole grid; the larger grid gets fewer cases.
    int cases() const { return GetParam().width > 640 ? 20 : 40; }
    Camera randomView(TestRandom& random) const
    {
        return randomOrbitView(random, GetParam().width, GetParam().height);
    }
};

TEST_P(RectProperty, SphereRectHoldsEveryVisiblePixel)
{
    int checked = 0;
    for (uint64_t seed = 1; seed <= static_cast<uint64_t>(cases()); seed++) {
        TestRandom random(seed * 7919 + GetParam().width);
        Camera view = randomView(random);
        float radius = static_cast<float>(random.uniform(0.1, 4.0));
        Vec3 centre = pointThroughPixel(view, random, random.uniform(radius + 0.2, 40.0));
        Sphere sphere;
        sphere.setSphere(centre, radius);
        sphere.prepareFrame(view);
        if (sphere.coversAll)
            continue;
        if (expectRectHoldsEveryHit(view, sphere, seed) > 0)
            checked++;
        if (HasFailure())
            return;
    }
    EXPECT_GT(checked, cases() / 2) << "too few cases saw their sphere";
}

TEST_P(RectProperty, BoxRectHoldsEveryVisiblePixel)
{
    int checked = 0;
    for (uint64_t seed = 1; seed <= static_cast<uint64_t>(cases()); seed++) {
        TestRandom random(seed * 104729 + GetParam().width);
        Camera view = randomView(random);
        Vec3 halfSize = {static_cast<float>(random.uniform(0.05, 3.0)),
                         static_cast<float>(random.uniform(0.05, 3.0)),
                         static_cast<float>(random.uniform(0.05, 3.0))};
        Vec3 centre = pointThroughPixel(view, random, random.uniform(0.5, 40.0));
        Box box;
        box.setBox(centre, halfSize);
        box.prepareFrame(view);
        if (box.coversAll)
            continue;
        if (expectRectHoldsEveryHit(view, box, seed) > 0)
            checked++;
        if (HasFailure())
            return;
    }
    EXPECT_GT(checked, cases() / 3) << "too few cases saw their box";
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RectProperty,
                         ::testing::Values(GridSize{640, 480}, GridSize{1024, 768}),
                         [](const ::testing::TestParamInfo<GridSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
