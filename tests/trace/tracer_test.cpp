// tracer_test.cpp -- nearest hit, shading, shadows with their cache, signatures, reflection
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "trace/tracing.h"
#include "trace_fixtures.h"

namespace {

// Expected colours are worked out here in double precision from the shading formula:
// 0.2 K + sum over lights that are not occluded of (L max(N.Ld, 0)) K + L max(Ld.R, 0)^8,
// where a light behind the surface is never tested for occlusion.
struct V {
    double x, y, z;
};
V operator+(V a, V b) { return V{a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return V{a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return V{a.x * s, a.y * s, a.z * s}; }
V operator*(V a, V b) { return V{a.x * b.x, a.y * b.y, a.z * b.z}; }
double dotD(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V unitD(V a) { return a * (1.0 / std::sqrt(dotD(a, a))); }
V fromVec(Vec3 v) { return V{v.x, v.y, v.z}; }

struct ShadeLight {
    V position;
    V colour;
    bool occluded;
};

V expectedShade(V hit, V normal, V direction, V K, const std::vector<ShadeLight>& shading)
{
    V A = K * 0.2;
    V R = unitD(direction - normal * (2.0 * dotD(normal, direction)));
    for (const ShadeLight& light : shading) {
        V Ld = unitD(light.position - hit);
        double c = dotD(normal, Ld);
        if (c <= 0.0)
            c = 0.0;
        else if (light.occluded)
            continue;
        A = A + light.colour * c * K;
        double s = dotD(Ld, R);
        if (s > 0.0)
            A = A + light.colour * std::pow(s, 8.0);
    }
    return A;
}

void expectColour(const Vec3& colour, V expected)
{
    auto tolerance = [](double e) { return 2e-5 * std::fmax(1.0, std::fabs(e)); };
    EXPECT_NEAR(colour.x, expected.x, tolerance(expected.x));
    EXPECT_NEAR(colour.y, expected.y, tolerance(expected.y));
    EXPECT_NEAR(colour.z, expected.z, tolerance(expected.z));
}


// An object that every ray hits, counting its general intersections: shows which rays
// the tracer tests against it.
class Everywhere : public SceneObject {
public:
    mutable int intersectCalls = 0;
    void prepareFrame(const Camera&) override { coversAll = true; }
    int intersectPrimary(const Vec3&, Hit& hit) const override
    {
        hit.t[0] = 2.0f;
        return 1;
    }
    int intersect(const Ray&, Hit& hit) const override
    {
        intersectCalls++;
        hit.t[0] = 0.5f;
        return 1;
    }
    void surfaceNormal(const Vec3&, const Hit&, Vec3& normal) const override
    {
        normal = Vec3{0.0f, 1.0f, 0.0f};
    }
};

// An object that no general ray hits, counting how often it is asked.
class Nowhere : public Box {
public:
    mutable int intersectCalls = 0;
    int intersect(const Ray&, Hit&) const override
    {
        intersectCalls++;
        return 0;
    }
};

// Eye (0, 5, 0) looking straight down at the ground plane y = 0; the pixel below the eye is
// the centre of the 640 x 480 grid.
class Tracer : public ::testing::Test {
protected:
    void SetUp() override
    {
        tracing.scene = &world;
        world.lights[0] = Light{Vec3{4.0f, 3.0f, 0.0f}, Vec3{1.0f, 0.9f, 0.8f}};
        world.lights[1] = Light{Vec3{-2.0f, 6.0f, 3.0f}, Vec3{0.6f, 0.7f, 1.0f}};
        plane.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
        plane.colour = Vec3{0.3f, 0.4f, 0.5f};
    }
    void resetCounters() { tracing.counters = RayCounters(); }

    void prepare()
    {
        for (uint32_t i = 0; i < world.objectCount; i++)
            world.objects[i]->prepareFrame(view);
    }

    // Traces the primary ray from the eye towards a point, through that point's pixel.
    Sample traceTowards(Vec3 point)
    {
        Vec3 viewPoint = viewSpace(view, point);
        int column = static_cast<int>(projectColumn(view, viewPoint));
        int row = static_cast<int>(projectRow(view, viewPoint));
        Vec3 direction = subtract(point, view.eye);
        normalise(direction);
        ray = Ray{view.eye, direction, farAway, nullptr, 0};
        Sample sample = {0xDEADBEEFu, Vec3{7.0f, 7.0f, 7.0f}};
        traceRay(tracing, ray, sample, 0, column, row);
        return sample;
    }

    Sample traceDown() { return traceTowards(Vec3{0.0f, 0.0f, 0.0f}); }

    std::vector<ShadeLight> bothLights(bool occluded0, bool occluded1) const
    {
        return {ShadeLight{fromVec(world.lights[0].position), fromVec(world.lights[0].colour), occluded0},
                ShadeLight{fromVec(world.lights[1].position), fromVec(world.lights[1].colour), occluded1}};
    }

    Scene world;  // fresh for each test: no objects, the lights of SetUp
    TraceState tracing;
    Camera view = handView(Vec3{0.0f, 5.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f},
                           Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f});
    Plane plane;
    Ray ray = {};
    const V down = {0.0, -1.0, 0.0};
    const V origin = {0.0, 0.0, 0.0};
    const V upward = {0.0, 1.0, 0.0};
};

TEST_F(Tracer, EmptyListGivesBlackAndCountsOneRay)
{
    Sample sample = traceDown();
    EXPECT_EQ(sample.signature, 0u);
    EXPECT_EQ(sample.colour.x, 0.0f);
    EXPECT_EQ(sample.colour.y, 0.0f);
    EXPECT_EQ(sample.colour.z, 0.0f);
    EXPECT_EQ(ray.hitObject, nullptr);
    EXPECT_EQ(ray.hitIndex, 0);
    const RayCounters& c = tracing.counters;
    EXPECT_EQ(c.raysTotal, 1);
    EXPECT_EQ(c.shadowRays, 0);
    EXPECT_EQ(c.shadowCacheHits, 0);
    EXPECT_EQ(c.primaryRays, 0) << "the caller counts its primary rays";
}

TEST_F(Tracer, PlaneHitIsLitByBothLights)
{
    addObject(world, &plane);
    prepare();
    Sample sample = traceDown();
    EXPECT_EQ(sample.signature, 1u);
    expectColour(sample.colour, expectedShade(origin, upward, down, fromVec(plane.colour),
                                              bothLights(false, false)));
    EXPECT_EQ(ray.hitObject, &plane);
    EXPECT_EQ(ray.hitIndex, 1);
    EXPECT_EQ(ray.nearest, 5.0f);
    EXPECT_EQ(ray.origin.y, 0.0f) << "the ray is moved to the hit point";
    const RayCounters& c = tracing.counters;
    EXPECT_EQ(c.raysTotal, 3);
    EXPECT_EQ(c.shadowRays, 2);
    EXPECT_EQ(c.shadowCacheHits, 0);
}

TEST_F(Tracer, ColoursAreNotClamped)
{
    plane.colour = Vec3{1.0f, 1.0f, 1.0f};
    world.lights[0] = Light{Vec3{0.0f, 3.0f, 0.0f}, Vec3{2.0f, 2.0f, 2.0f}};
    world.lights[1] = Light{Vec3{0.0f, 8.0f, 0.0f}, Vec3{2.0f, 1.0f, 2.0f}};
    addObject(world, &plane);
    prepare();
    Sample sample = traceDown();
    V expected = expectedShade(origin, upward, down, fromVec(plane.colour), bothLights(false, false));
    EXPECT_NEAR(expected.x, 8.2, 1e-9);
    expectColour(sample.colour, expected);
}

TEST_F(Tracer, ShadowOfTheFirstLightOnly)
{
    Box blocker;
    blocker.setBox(Vec3{2.0f, 1.5f, 0.0f}, Vec3{0.3f, 0.3f, 0.3f});
    addObject(world, &plane);
    addObject(world, &blocker);
    prepare();

    Sample sample = traceDown();
    EXPECT_EQ(sample.signature, 257u);
    V expected = expectedShade(origin, upward, down, fromVec(plane.colour), bothLights(true, false));
    expectColour(sample.colour, expected);
    EXPECT_EQ(tracing.lastOccluder[0], &blocker);
    EXPECT_EQ(tracing.lastOccluder[1], nullptr);
    const RayCounters first = tracing.counters;
    EXPECT_EQ(first.raysTotal, 3);
    EXPECT_EQ(first.shadowRays, 2);
    EXPECT_EQ(first.shadowCacheHits, 0) << "found by the scan, not the cache";

    // The same pixel again: the cache answers.
    Sample again = traceDown();
    EXPECT_EQ(again.signature, 257u);
    expectColour(again.colour, expected);
    const RayCounters second = tracing.counters;
    EXPECT_EQ(second.raysTotal, 6);
    EXPECT_EQ(second.shadowRays, 4);
    EXPECT_EQ(second.shadowCacheHits, 1);
}

// A cached object that does not block is passed over; the scan takes the first blocker in
// list order (not the nearest) as the new cache. Where nothing blocks, the cache stays.
TEST_F(Tracer, CacheMissScansInListOrder)
{
    Box first, nearer;
    Nowhere elsewhere;
    first.setBox(Vec3{2.0f, 1.5f, 0.0f}, Vec3{0.3f, 0.3f, 0.3f});
    nearer.setBox(Vec3{1.0f, 0.75f, 0.0f}, Vec3{0.2f, 0.2f, 0.2f});
    elsewhere.setBox(Vec3{-5.0f, 1.0f, -5.0f}, Vec3{0.5f, 0.5f, 0.5f});
    addObject(world, &plane);
    addObject(world, &first);
    addObject(world, &nearer);
    addObject(world, &elsewhere);
    prepare();
    tracing.lastOccluder[0] = &elsewhere;
    tracing.lastOccluder[1] = &elsewhere;

    Sample sample = traceDown();
    EXPECT_EQ(sample.signature, 257u);
    EXPECT_EQ(tracing.lastOccluder[0], &first);
    EXPECT_EQ(tracing.lastOccluder[1], &elsewhere);
    EXPECT_EQ(elsewhere.intersectCalls, 2) << "a cached object is tested once per shadow ray";
    const RayCounters& c = tracing.counters;
    EXPECT_EQ(c.shadowRays, 2);
    EXPECT_EQ(c.shadowCacheHits, 0);
}

// Light 0 lies below the plane, far along the grazing ray's mirror direction: no shadow
// test (a blocker on its way sets no bit), no diffuse light, but a highlight.
TEST_F(Tracer, LightBehindTheSurfaceStillGivesAHighlight)
{
    view = handView(Vec3{-10.0f, 1.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f},
                    Vec3{0.0f, 1.0f, 0.0f});
    world.lights[0] = Light{Vec3{100.0f, -5.0f, 0.0f}, Vec3{0.9f, 0.8f, 0.7f}};
    world.lights[1] = Light{Vec3{-5.0f, 10.0f, 0.0f}, Vec3{0.5f, 0.5f, 0.5f}};
    Box belowPlane;
    belowPlane.setBox(Vec3{50.0f, -2.5f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f});
    addObject(world, &plane);
    addObject(world, &belowPlane);
    prepare();

    Sample sample = traceTowards(Vec3{-5.0f, 0.0f, 0.0f});
    EXPECT_EQ(sample.signature, 1u);
    V hit = {-5.0, 0.0, 0.0};
    V direction = unitD(V{5.0, -1.0, 0.0});
    V expected = expectedShade(hit, upward, direction, fromVec(plane.colour), bothLights(false, false));
    V withoutLight0 = expectedShade(hit, upward, direction, fromVec(plane.colour),
                                    {ShadeLight{fromVec(world.lights[1].position), fromVec(world.lights[1].colour), false}});
    ASSERT_GT(expected.x - withoutLight0.x, 0.1) << "the case needs a visible highlight";
    expectColour(sample.colour, expected);
    const RayCounters& c = tracing.counters;
    EXPECT_EQ(c.shadowRays, 1);
    EXPECT_EQ(c.raysTotal, 2);
    EXPECT_EQ(tracing.lastOccluder[0], nullptr);
}

// Light 1 is blocked at the plane's hit point; with one light it is neither tested nor
// marked, at either level.
TEST_F(Tracer, OneLightNeverSetsTheSecondShadowBit)
{
    Box blocker;
    blocker.setBox(Vec3{-1.0f, 3.0f, 1.5f}, Vec3{0.3f, 0.3f, 0.3f});
    addObject(world, &plane);
    addObject(world, &blocker);
    prepare();

    struct Case {
        int level;
        uint32_t count;
        uint32_t signature;
        int shadowRays;
    } cases[] = {
        {0, 2, 1u | 1u << 9, 2},
        {0, 1, 1u, 1},
        {1, 2, (1u | 1u << 9) << 10, 2},
        {1, 1, 1u << 10, 1},
    };
    for (const Case& c : cases) {
        world.lightCount = c.count;
        tracing.lastOccluder[1] = nullptr;
        resetCounters();
        Ray probe = {view.eye, Vec3{0.0f, -1.0f, 0.0f}, farAway, nullptr, 0};
        Sample sample;
        traceRay(tracing, probe, sample, c.level, 320, 240);
        EXPECT_EQ(sample.signature, c.signature) << "level " << c.level << ", lights " << c.count;
        EXPECT_EQ(tracing.counters.shadowRays, c.shadowRays)
            << "level " << c.level << ", lights " << c.count;
        expectColour(sample.colour,
                     expectedShade(origin, upward, down, fromVec(plane.colour), {bothLights(false, true)[0]}));
    }
}

// A mirror box face turns the ray down onto the plane, which reflects too but is reached
// at level 1 and so reflects no further.
TEST_F(Tracer, ReflectionOntoThePlaneWeightsBothColours)
{
    world.lights[0] = Light{Vec3{3.0f, 6.0f, 2.0f}, Vec3{1.0f, 0.9f, 0.8f}};
    world.lights[1] = Light{Vec3{4.0f, 2.0f, -3.0f}, Vec3{0.5f, 0.6f, 0.7f}};
    Box mirror;
    mirror.setBox(Vec3{-2.0f, 1.5f, 0.0f}, Vec3{1.0f, 1.5f, 1.0f});
    mirror.colour = Vec3{0.9f, 0.2f, 0.1f};
    mirror.reflectivity = 0.4f;
    mirror.surfaceWeight = 0.6f;
    plane.reflectivity = 0.5f;
    addObject(world, &plane);
    addObject(world, &mirror);
    prepare();

    Sample sample = traceTowards(Vec3{-1.0f, 1.0f, 0.0f});
    EXPECT_EQ(sample.signature, 2u | 1u << 10);
    V direction = unitD(V{-1.0, -4.0, 0.0});
    V own = expectedShade(V{-1.0, 1.0, 0.0}, V{1.0, 0.0, 0.0}, direction, fromVec(mirror.colour),
                          bothLights(false, false));
    V reflectedDirection = unitD(V{1.0, -4.0, 0.0});
    V reflected = expectedShade(V{-0.75, 0.0, 0.0}, upward, reflectedDirection,
                                fromVec(plane.colour), bothLights(false, false));
    expectColour(sample.colour, own * 0.6 + reflected * 0.4);
    EXPECT_EQ(ray.hitObject, &mirror) << "the primary ray reports its own hit";
    const RayCounters& c = tracing.counters;
    EXPECT_EQ(c.raysTotal, 6) << "primary, reflection and four shadow rays";
    EXPECT_EQ(c.shadowRays, 4);
}

TEST_F(Tracer, ReflectionIntoNothingLeavesTheColourUnweighted)
{
    Sphere ball;
    ball.setSphere(Vec3{0.0f, 1.0f, 0.0f}, 1.0f);
    ball.colour = Vec3{0.2f, 0.8f, 0.3f};
    ball.surfaceWeight = 0.5f;
    addObject(world, &plane);
    addObject(world, &ball);
    prepare();

    Sample matte = traceDown();
    const RayCounters matteCounters = tracing.counters;
    ball.reflectivity = 0.5f;
    resetCounters();
    Sample mirror = traceDown();

    V expected = expectedShade(V{0.0, 2.0, 0.0}, upward, down, fromVec(ball.colour),
                               bothLights(false, false));
    for (const Sample& sample : {matte, mirror}) {
        EXPECT_EQ(sample.signature, 2u);
        expectColour(sample.colour, expected);
    }
    EXPECT_EQ(matteCounters.raysTotal, 3) << "no reflection ray from a matte object";
    EXPECT_EQ(tracing.counters.raysTotal, 4);
}

TEST_F(Tracer, ReflectionNeverHitsTheObjectItLeaves)
{
    Everywhere everywhere;
    everywhere.colour = Vec3{0.5f, 0.5f, 0.5f};
    everywhere.reflectivity = 1.0f;
    everywhere.surfaceWeight = 0.25f;
    world.lights[0].position = Vec3{1.0f, 8.0f, 0.0f};
    world.lights[1].position = Vec3{-1.0f, 9.0f, 1.0f};
    addObject(world, &everywhere);
    prepare();

    Sample sample = traceDown();
    EXPECT_EQ(sample.signature, 1u);
    expectColour(sample.colour, expectedShade(V{0.0, 3.0, 0.0}, upward, down,
                                              fromVec(everywhere.colour), bothLights(false, false)));
    EXPECT_EQ(everywhere.intersectCalls, 0) << "neither shadow scans nor the reflection test it";

    // Not even the cache tests the shaded object, when it holds that object.
    tracing.lastOccluder[0] = &everywhere;
    resetCounters();
    Sample cached = traceDown();
    EXPECT_EQ(cached.signature, 1u);
    EXPECT_EQ(everywhere.intersectCalls, 0);
    EXPECT_EQ(tracing.counters.shadowCacheHits, 0);
    EXPECT_EQ(tracing.counters.shadowRays, 2);
    EXPECT_EQ(tracing.lastOccluder[0], &everywhere) << "nothing blocked: the cache keeps it";
}

// A hit point that rounding puts just below the plane: the plane's own test then finds the
// shadow ray leaving it a hair's breadth away, a false shadow. The list scan never asks the
// shaded object, and neither may the cache, or the picture would depend on which pixel was
// traced before.
TEST_F(Tracer, CachedObjectNeverShadowsItsOwnPoint)
{
    view = handView(Vec3{0.37f, 3.7f, 0.11f}, Vec3{0.0f, -1.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f},
                    Vec3{0.0f, 0.0f, 1.0f});
    addObject(world, &plane);
    prepare();
    // Find a pixel around the one below the eye whose hit point rounds to below the plane.
    Vec3 target = {};
    bool found = false;
    for (int i = 1; i < 400 && !found; i++) {
        target = Vec3{0.37f + 0.0131f * static_cast<float>(i), 0.0f,
                      0.11f - 0.0077f * static_cast<float>(i)};
        Vec3 d = subtract(target, view.eye);
        normalise(d);
        float t = -(dot(plane.normal, view.eye) + plane.planeConstant) / dot(plane.normal, d);
        Vec3 hit = add(view.eye, scale(d, t));
        found = hit.y < 0.0f;
    }
    ASSERT_TRUE(found) << "no hit point rounds below the plane";

    Sample fresh = traceTowards(target);
    ASSERT_EQ(ray.origin.y < 0.0f, true) << "the tracer's hit point is the one found";
    Hit hit;
    Ray shadow = {ray.origin, subtract(world.lights[0].position, ray.origin), 0.0f, nullptr, 0};
    shadow.nearest = normalise(shadow.direction);
    ASSERT_EQ(plane.intersect(shadow, hit), 1);
    ASSERT_GT(hit.t[0], 0.0f) << "the plane would block its own point";
    ASSERT_LT(hit.t[0], shadow.nearest);

    tracing.lastOccluder[0] = &plane;
    tracing.lastOccluder[1] = &plane;
    Sample afterCache = traceTowards(target);
    EXPECT_EQ(fresh.signature, 1u) << "lit by both lights";
    EXPECT_EQ(afterCache.signature, fresh.signature);
    EXPECT_EQ(afterCache.colour.x, fresh.colour.x);
    EXPECT_EQ(afterCache.colour.y, fresh.colour.y);
    EXPECT_EQ(afterCache.colour.z, fresh.colour.z);
}

TEST_F(Tracer, NearestIsStrictAndTheEarlierObjectWinsTies)
{
    Plane second;
    second.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    second.colour = Vec3{1.0f, 0.0f, 0.0f};
    addObject(world, &plane);
    addObject(world, &second);
    prepare();

    Sample sample = traceDown();
    EXPECT_EQ(ray.hitIndex, 1);
    EXPECT_EQ(sample.signature, 1u);
    expectColour(sample.colour, expectedShade(origin, upward, down, fromVec(plane.colour),
                                              bothLights(false, false)));

    // A hit exactly at the starting nearest distance is not accepted.
    Ray bounded = {view.eye, Vec3{0.0f, -1.0f, 0.0f}, 5.0f, nullptr, 0};
    Sample none;
    traceRay(tracing, bounded, none, 0, 320, 240);
    EXPECT_EQ(bounded.hitObject, nullptr);
    EXPECT_EQ(none.signature, 0u);
}

}  // namespace
