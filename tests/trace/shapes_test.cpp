// shapes_test.cpp -- intersections, normals and parts of the plane, the box and the sphere:
// worked cases, and random rays against a plain reference in double precision (their screen
// rectangles are in screen_rect_test.cpp)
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

// ---- Random rays against a reference in double precision ----

// The same tests worked out in doubles from the objects' defining fields. A case is judged
// only where the reference is sure of it: no ray within a margin of an edge, a rim, a tie of
// two faces or a grazing angle, where float rounding may decide either way.
constexpr double sureMargin = 1e-3;

struct D3 {
    double v[3];
};

D3 d3(const Vec3& p)
{
    return D3{{p.x, p.y, p.z}};
}

double dotD3(const D3& a, const D3& b)
{
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

Vec3 randomIn(TestRandom& random, double extent)
{
    return Vec3{static_cast<float>(random.uniform(-extent, extent)),
                static_cast<float>(random.uniform(-extent, extent)),
                static_cast<float>(random.uniform(-extent, extent))};
}

// From anywhere, half of them aimed at a point near the object so that many hit.
Ray randomRayTowards(TestRandom& random, const Vec3& near, double spread)
{
    Ray ray = rayFrom(randomIn(random, 8.0), randomIn(random, 1.0));
    if (random.uniform(0, 1) < 0.5)
        ray.direction = subtract(add(near, randomIn(random, spread)), ray.origin);
    if (normalise(ray.direction) == 0.0f)
        ray.direction = Vec3{0.0f, 0.0f, 1.0f};
    return ray;
}

struct ReferenceHit {
    bool sure;
    int count;     // 0 for a miss
    double t[2];
    int axis;      // a box's entered face
};

// Only a face the origin lies outside of, and that the ray moves towards, is entered; the
// farthest such face plane is the one, and the hit point must lie on it.
ReferenceHit referenceBox(const Box& box, const Ray& ray)
{
    const D3 c = d3(box.centre), h = d3(box.halfSize), o = d3(ray.origin), d = d3(ray.direction);
    ReferenceHit found = {true, 0, {0.0, 0.0}, -1};
    double best = -1.0, second = -1.0;
    for (int a = 0; a < 3; a++) {
        const double low = c.v[a] - h.v[a], high = c.v[a] + h.v[a];
        if (std::fabs(o.v[a] - low) < sureMargin || std::fabs(o.v[a] - high) < sureMargin ||
            std::fabs(d.v[a]) < sureMargin)
            found.sure = false;
        double t = -1.0;
        if (o.v[a] < low && d.v[a] > 0.0)
            t = (low - o.v[a]) / d.v[a];
        else if (o.v[a] > high && d.v[a] < 0.0)
            t = (high - o.v[a]) / d.v[a];
        if (t > best) {
            second = best;
            best = t;
            found.axis = a;
        } else if (t > second) {
            second = t;
        }
    }
    if (best < 0.0)
        return found;
    if (best - second < sureMargin)
        found.sure = false;
    for (int a = 0; a < 3; a++) {
        if (a == found.axis)
            continue;
        const double p = o.v[a] + best * d.v[a];
        const double low = c.v[a] - h.v[a], high = c.v[a] + h.v[a];
        if (std::fabs(p - low) < sureMargin || std::fabs(p - high) < sureMargin)
            found.sure = false;
        if (p < low || p > high)
            return found;
    }
    found.count = 1;
    found.t[0] = best;
    return found;
}

// Both roots not behind the origin, none where the ray points away from the centre.
ReferenceHit referenceSphere(const Sphere& sphere, const Ray& ray)
{
    const D3 o = d3(ray.origin), d = d3(ray.direction), c = d3(sphere.centre);
    const D3 l = {{c.v[0] - o.v[0], c.v[1] - o.v[1], c.v[2] - o.v[2]}};
    const double r = sphere.radius;
    const double b = dotD3(l, d);
    const double h = r * r - (dotD3(l, l) - b * b);
    const bool sure = std::fabs(b) > sureMargin && std::fabs(h) > sureMargin;
    ReferenceHit found = {sure, 0, {0.0, 0.0}, 0};
    if (b < 0.0 || h < 0.0)
        return found;
    for (double t : {b - std::sqrt(h), b + std::sqrt(h)}) {
        if (std::fabs(t) < sureMargin)
            found.sure = false;
        if (t >= 0.0)
            found.t[found.count++] = t;
    }
    return found;
}

// The distance along the ray to N.X + c = 0, wherever the ray is not parallel to it.
ReferenceHit referencePlane(const Plane& plane, const Ray& ray)
{
    const D3 n = d3(plane.normal);
    const double den = dotD3(n, d3(ray.direction));
    ReferenceHit found = {std::fabs(den) > sureMargin, 0, {0.0, 0.0}, 0};
    if (den != 0.0) {
        found.count = 1;
        found.t[0] = -(dotD3(n, d3(ray.origin)) + plane.planeConstant) / den;
    }
    return found;
}

// Compares a hit test with the reference where it is sure.
::testing::AssertionResult agreesWithReference(int count, const Hit& hit,
                                               const ReferenceHit& expected)
{
    if (count != expected.count)
        return ::testing::AssertionFailure() << count << " hits instead of " << expected.count;
    for (int k = 0; k < count; k++) {
        const double tolerance = 1e-4 * std::fmax(1.0, std::fabs(expected.t[k]));
        if (std::fabs(hit.t[k] - expected.t[k]) > tolerance)
            return ::testing::AssertionFailure()
                   << "distance " << hit.t[k] << " instead of " << expected.t[k];
    }
    if (expected.axis >= 0 && count > 0 && hit.part != expected.axis)
        return ::testing::AssertionFailure()
               << "face axis " << hit.part << " instead of " << expected.axis;
    return ::testing::AssertionSuccess();
}

// Each shape over many rays, and primary rays from the same points through the frame's
// values from the eye, which must give the same distance.
TEST(ShapesAgainstReference, RandomRaysFromAnywhere)
{
    TestRandom random(17);
    int judged = 0;
    int hits = 0;
    for (int n = 0; n < 20000; n++) {
        const int shape = n % 3;
        Box box;
        box.setBox(randomIn(random, 3.0), Vec3{static_cast<float>(random.uniform(0.1, 2.0)),
                                               static_cast<float>(random.uniform(0.1, 2.0)),
                                               static_cast<float>(random.uniform(0.1, 2.0))});
        Sphere sphere;
        sphere.setSphere(randomIn(random, 3.0), static_cast<float>(random.uniform(0.1, 3.0)));
        Plane plane;
        plane.setPlane(randomIn(random, 3.0), randomIn(random, 1.0));
        SceneObject& object = shape == 0   ? static_cast<SceneObject&>(box)
                              : shape == 1 ? static_cast<SceneObject&>(sphere)
                                           : static_cast<SceneObject&>(plane);
        const Ray ray = randomRayTowards(random, shape == 0 ? box.centre : sphere.centre, 2.5);
        const ReferenceHit expected = shape == 0   ? referenceBox(box, ray)
                                      : shape == 1 ? referenceSphere(sphere, ray)
                                                   : referencePlane(plane, ray);
        Hit hit = {{-99.0f, -99.0f}, -1, {}};
        const int count = object.intersect(ray, hit);

        // A primary ray from the same point finds the same first distance, but for a sphere
        // around the eye: its primary ray reports the root behind the eye, which the tracer
        // rejects.
        object.prepareFrame(viewFrom(ray.origin));
        Hit primary = {{-99.0f, -99.0f}, -1, {}};
        const int primaryCount = object.intersectPrimary(ray.direction, primary);
        if (!(shape == 1 && count == 1)) {
            EXPECT_EQ(primaryCount, count > 0 ? 1 : 0) << "case " << n;
            if (count > 0) {
                EXPECT_EQ(primary.t[0], hit.t[0]) << "case " << n;
            }
        }
        if (!expected.sure)
            continue;
        judged++;
        hits += expected.count > 0;
        EXPECT_TRUE(agreesWithReference(count, hit, expected))
            << "case " << n << ", shape " << shape << ", ray (" << ray.origin.x << ", "
            << ray.origin.y << ", " << ray.origin.z << ") along (" << ray.direction.x << ", "
            << ray.direction.y << ", " << ray.direction.z << ")";
    }
    EXPECT_GT(judged, 15000) << "too few cases the reference is sure of";
    EXPECT_GT(hits, 4000) << "too few hits";
}

}  // namespace
