// shapes_test.cpp -- intersections, normals and parts of the plane, the box and the sphere
// (their screen rectangles are in screen_rect_test.cpp)
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "trace/objects.h"
#include "trace_fixtures.h"

namespace {

Vec3 unit(float x, float y, float z)
{
    Vec3 v = {x, y, z};
    normalise(v);
    return v;
}

Ray rayFrom(Vec3 origin, Vec3 direction)
{
    return Ray{origin, direction, farAway, nullptr, 0};
}

Camera viewFrom(Vec3 eye)
{
    return handView(eye, Vec3{0.0f, 0.0f, -1.0f}, Vec3{-1.0f, 0.0f, 0.0f},
                    Vec3{0.0f, 1.0f, 0.0f});
}

// ---- Plane ----

TEST(Plane, SetPlaneNormalisesAndPassesThroughMinusP)
{
    Plane plane;
    plane.setPlane(Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 2.0f, 0.0f});
    EXPECT_EQ(plane.normal.x, 0.0f);
    EXPECT_EQ(plane.normal.y, 1.0f);
    EXPECT_EQ(plane.normal.z, 0.0f);
    EXPECT_EQ(plane.planeConstant, 1.0f);

    Hit hit;
    Ray down = rayFrom(Vec3{0.0f, 3.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f});
    ASSERT_EQ(plane.intersect(down, hit), 1);
    EXPECT_FLOAT_EQ(hit.t[0], 4.0f) << "the plane is y = -1";
}

TEST(Plane, PrimaryRaysFromTheEye)
{
    Plane plane;
    plane.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    plane.prepareFrame(viewFrom(Vec3{0.0f, 5.0f, 0.0f}));

    Hit hit;
    hit.t[0] = 123.0f;
    EXPECT_EQ(plane.intersectPrimary(Vec3{0.0f, -1.0f, 0.0f}, hit), 1);
    EXPECT_EQ(hit.t[0], 5.0f);
    hit.t[0] = 123.0f;
    EXPECT_EQ(plane.intersectPrimary(Vec3{1.0f, 0.0f, 0.0f}, hit), 0);
    EXPECT_EQ(hit.t[0], 123.0f);
    EXPECT_EQ(plane.intersectPrimary(Vec3{0.0f, 1.0f, 0.0f}, hit), 1);
    EXPECT_EQ(hit.t[0], -5.0f) << "behind the eye: reported, and left to the tracer to reject";
    EXPECT_EQ(plane.intersectPrimary(Vec3{1.0f, -0.0f, 0.0f}, hit), 0) << "-0 is zero too";

    Vec3 n;
    plane.surfaceNormal(Vec3{9.0f, 0.0f, 9.0f}, hit, n);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(plane.hitPart(hit), 0);
}

TEST(Plane, GeneralRaysAndTheZeroNormal)
{
    Plane plane;
    plane.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    Hit hit;
    EXPECT_EQ(plane.intersect(rayFrom(Vec3{0.0f, 2.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f}), hit), 1);
    EXPECT_EQ(hit.t[0], 2.0f);
    EXPECT_EQ(plane.intersect(rayFrom(Vec3{0.0f, 2.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}), hit), 0);

    Plane flat;
    flat.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(flat.intersect(rayFrom(Vec3{0.0f, 2.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f}), hit), 0);
}

// ---- Box ----

struct BoxRayCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    int hits;
    float distance;
    int axis;
    Vec3 normal;
};

void PrintTo(const BoxRayCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoxRays : public ::testing::TestWithParam<BoxRayCase> {};

// The unit box around the origin: centre 0, half-size 1.
TEST_P(BoxRays, SlabTest)
{
    const BoxRayCase& c = GetParam();
    Box box;
    box.setBox(Vec3{0.0f, 0.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f});
    Hit hit;
    hit.t[0] = -99.0f;
    int hits = box.intersect(rayFrom(c.origin, c.direction), hit);
    ASSERT_EQ(hits, c.hits);
    if (!hits) {
        EXPECT_EQ(hit.t[0], -99.0f) << "a miss writes no distance";
        return;
    }
    EXPECT_NEAR(hit.t[0], c.distance, 2e-6f);
    EXPECT_EQ(box.hitPart(hit), c.axis);
    Vec3 n;
    box.surfaceNormal(Vec3{100.0f, 100.0f, 100.0f}, hit, n);
    EXPECT_NEAR(n.x, c.normal.x, 1e-6f);
    EXPECT_NEAR(n.y, c.normal.y, 1e-6f);
    EXPECT_NEAR(n.z, c.normal.z, 1e-6f);

    // A primary ray from the same point gives the same answer.
    box.prepareFrame(viewFrom(c.origin));
    Hit primary;
    ASSERT_EQ(box.intersectPrimary(c.direction, primary), 1);
    EXPECT_EQ(primary.t[0], hit.t[0]);
    EXPECT_EQ(box.hitPart(primary), c.axis);
}

const float s = std::sqrt(2.0f);

INSTANTIATE_TEST_SUITE_P(
    Box, BoxRays,
    ::testing::Values(
        BoxRayCase{"front face", {0, 0.5f, 5}, {0, 0, -1}, 1, 4, 2, {0, 0, 1}},
        BoxRayCase{"back face, same part", {0, 0.5f, -5}, {0, 0, 1}, 1, 4, 2, {0, 0, -1}},
        BoxRayCase{"top face", {0.3f, 5, -0.2f}, {0, -1, 0}, 1, 4, 1, {0, 1, 0}},
        BoxRayCase{"min x face", {-4, 0, 0}, {1, 0, 0}, 1, 3, 0, {-1, 0, 0}},
        BoxRayCase{"inside the tolerance above", {0, 1.000009f, 5}, {0, 0, -1}, 1, 4, 2, {0, 0, 1}},
        BoxRayCase{"inside the tolerance below", {0, -1.000009f, 5}, {0, 0, -1}, 1, 4, 2, {0, 0, 1}},
        BoxRayCase{"inside the tolerance at the side", {-1.000009f, 0, 5}, {0, 0, -1}, 1, 4, 2, {0, 0, 1}},
        BoxRayCase{"beyond the tolerance above", {0, 1.0001f, 5}, {0, 0, -1}, 0, 0, 0, {}},
        BoxRayCase{"beyond the tolerance below", {0, -1.0001f, 5}, {0, 0, -1}, 0, 0, 0, {}},
        BoxRayCase{"beyond the tolerance at the side", {1.0001f, 0, 5}, {0, 0, -1}, 0, 0, 0, {}},
        BoxRayCase{"edge tie of x and y goes to x", {2, 2, 0}, unit(-1, -1, 0), 1, s, 0, {1, 0, 0}},
        BoxRayCase{"edge tie of y and z goes to y", {0, 2, 2}, unit(0, -1, -1), 1, s, 1, {0, 1, 0}},
        BoxRayCase{"oblique onto the top", {3, 5, 0}, unit(-3, -4, 0), 1, 5, 1, {0, 1, 0}},
        BoxRayCase{"parallel inside the slab", {0, 0.99f, 5}, {0, 0, -1}, 1, 4, 2, {0, 0, 1}},
        BoxRayCase{"parallel outside the slab", {0, 2, 5}, {0, 0, -1}, 0, 0, 0, {}},
        BoxRayCase{"passes beside", {3, 0, 5}, {0, 0, -1}, 0, 0, 0, {}},
        BoxRayCase{"moving away", {0, 0, 5}, {0, 0, 1}, 0, 0, 0, {}},
        // 4 / -infinity is -0, whose sign bit marks it as behind the origin.
        BoxRayCase{"minus zero candidate", {0, 0, -5}, {0, 0, -INFINITY}, 0, 0, 0, {}},
        BoxRayCase{"from the centre", {0, 0, 0}, {1, 0, 0}, 0, 0, 0, {}},
        BoxRayCase{"from inside, obliquely", {0.5f, 0.5f, 0.5f}, unit(1, 2, 3), 0, 0, 0, {}},
        BoxRayCase{"from a face, outwards", {1, 0, 0}, {1, 0, 0}, 0, 0, 0, {}},
        BoxRayCase{"from a face, inwards", {1, 0, 0}, {-1, 0, 0}, 0, 0, 0, {}}),
    [](const ::testing::TestParamInfo<BoxRayCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; p++)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(Box, CornersFollowTheBitsOfTheirNumber)
{
    Box box;
    box.setBox(Vec3{1.0f, 2.0f, 3.0f}, Vec3{0.5f, 0.25f, 2.0f});
    EXPECT_FLOAT_EQ(box.inverseHalfSize.y, 4.0f);
    const Vec3& c0 = box.corners[0];
    const Vec3& c5 = box.corners[5];
    const Vec3& c7 = box.corners[7];
    EXPECT_EQ(c0.x, 0.5f);
    EXPECT_EQ(c0.y, 1.75f);
    EXPECT_EQ(c0.z, 1.0f);
    EXPECT_EQ(c5.x, 1.5f);
    EXPECT_EQ(c5.y, 1.75f);
    EXPECT_EQ(c5.z, 5.0f);
    EXPECT_EQ(c7.x, 1.5f);
    EXPECT_EQ(c7.y, 2.25f);
    EXPECT_EQ(c7.z, 5.0f);
}

// ---- Sphere ----

struct SphereRayCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    int count;
    float t0, t1;
};

void PrintTo(const SphereRayCase& c, std::ostream* os)
{
    *os << c.name;
}

class SphereRays : public ::testing::TestWithParam<SphereRayCase> {};

// The unit sphere around the origin.
TEST_P(SphereRays, Roots)
{
    const SphereRayCase& c = GetParam();
    Sphere sphere;
    sphere.setSphere(Vec3{0.0f, 0.0f, 0.0f}, 1.0f);
    Hit hit = {{-99.0f, -99.0f}, 7, {}};
    ASSERT_EQ(sphere.intersect(rayFrom(c.origin, c.direction), hit), c.count);
    if (c.count >= 1) {
        EXPECT_NEAR(hit.t[0], c.t0, 1e-6f);
        EXPECT_EQ(sphere.hitPart(hit), 0);
    }
    if (c.count == 2) {
        EXPECT_NEAR(hit.t[1], c.t1, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sphere, SphereRays,
    ::testing::Values(
        SphereRayCase{"through", {0, 0, 5}, {0, 0, -1}, 2, 4, 6},
        SphereRayCase{"touching", {0, 1, 5}, {0, 0, -1}, 2, 5, 5},
        SphereRayCase{"passing", {0, 2, 5}, {0, 0, -1}, 0, 0, 0},
        SphereRayCase{"away", {0, 0, 5}, {0, 0, 1}, 0, 0, 0},
        SphereRayCase{"from the centre", {0, 0, 0}, {1, 0, 0}, 1, 1, 0},
        SphereRayCase{"from inside, away from the centre", {0.5f, 0, 0}, {1, 0, 0}, 0, 0, 0},
        SphereRayCase{"from inside, towards the centre", {0.5f, 0, 0}, {-1, 0, 0}, 1, 1.5f, 0},
        // b is -0 here, which is not negative: the exit point is found.
        SphereRayCase{"from inside, b is minus zero", {0, 0, -0.5f}, {-1, -0.0f, -0.0f}, 1,
                      std::sqrt(0.75f), 0}),
    [](const ::testing::TestParamInfo<SphereRayCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; p++)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// On the surface, perpendicular to the radius: b = -0 and h = 0, so t0 = -0, which counts
// as not negative and is written.
TEST(Sphere, MinusZeroRootIsKept)
{
    Sphere sphere;
    sphere.setSphere(Vec3{0.0f, 0.0f, 0.0f}, 1.0f);
    Hit hit;
    ASSERT_EQ(sphere.intersect(rayFrom(Vec3{0.0f, 0.0f, -1.0f}, Vec3{-1.0f, -0.0f, -0.0f}), hit),
              2);
    EXPECT_EQ(hit.t[0], 0.0f);
    EXPECT_TRUE(std::signbit(hit.t[0]));
}

TEST(Sphere, PrimaryRaysUseThePerFrameEyeValues)
{
    Sphere sphere;
    sphere.setSphere(Vec3{0.0f, 0.0f, 0.0f}, 1.0f);
    sphere.prepareFrame(viewFrom(Vec3{0.0f, 0.0f, 5.0f}));
    EXPECT_EQ(sphere.eyeDistanceSquared, 25.0f);
    Hit hit;
    EXPECT_EQ(sphere.intersectPrimary(Vec3{0.0f, 0.0f, -1.0f}, hit), 1);
    EXPECT_EQ(hit.t[0], 4.0f);
    EXPECT_EQ(sphere.intersectPrimary(Vec3{0.0f, 0.0f, 1.0f}, hit), 0);
    EXPECT_EQ(sphere.intersectPrimary(unit(0.0f, 0.3f, -1.0f), hit), 0);

    // After the sphere moves, the next frame's values follow it.
    sphere.setSphere(Vec3{0.0f, 0.0f, -5.0f}, 2.0f);
    sphere.prepareFrame(viewFrom(Vec3{0.0f, 0.0f, 5.0f}));
    EXPECT_EQ(sphere.intersectPrimary(Vec3{0.0f, 0.0f, -1.0f}, hit), 1);
    EXPECT_EQ(hit.t[0], 8.0f);
}

TEST(Sphere, NormalPointsOutOfTheCentre)
{
    Sphere sphere;
    sphere.setSphere(Vec3{1.0f, 2.0f, 3.0f}, 2.0f);
    EXPECT_EQ(sphere.radiusSquared, 4.0f);
    EXPECT_EQ(sphere.inverseRadius, 0.5f);
    Vec3 n;
    Hit hit = {};
    sphere.surfaceNormal(Vec3{1.0f, 4.0f, 3.0f}, hit, n);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(n.z, 0.0f);
}

}  // namespace
