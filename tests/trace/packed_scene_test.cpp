// packed_scene_test.cpp -- the tracer's packed searches, at every lane width this processor
// has, against its searches through the objects' own operations over many seeded random
// rays: rays that graze edges and corners, start on a surface, or run parallel to a face, as
// well as rays from anywhere. Both ask each shape's one hit test (its arithmetic is checked
// against worked and double-precision answers in shapes_test.cpp); what differs, and must
// agree, is everything around it: the lanes, the packed fields and the frame's values from
// the eye, the groups, the rectangles and reach bounds that leave objects out, the order of
// equal distances and the shadow search's bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/trace/trace_fixtures.h"
#include "trace/lights.h"
#include "trace/objects.h"
#include "trace/packed_scene.h"
#include "trace/searches.h"
#include "trace/tracing.h"

namespace {

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const Vec3& a, const Vec3& b)
{
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

// Does the object's own test put a hit strictly between the origin and the bound?
bool objectBlocks(const SceneObject& object, const Ray& ray, float bound)
{
    Hit hit;
    return object.intersect(ray, hit) && hit.t[0] > 0.0f && hit.t[0] < bound;
}

// The object's position in the scene's objects, or -1 (also for none).
int positionOf(const Scene& world, const SceneObject* object)
{
    for (uint32_t i = 0; i < world.objectCount; i++)
        if (world.objects[i] == object)
            return static_cast<int>(i);
    return -1;
}

// ---- Scenes and rays ----

enum SceneMix { planesOnly, boxesOnly, spheresOnly, mixedRuns, crowded };

struct PackedCase {
    const char* name;
    SceneMix mix;
    uint64_t seed;
};

Vec3 randomPoint(TestRandom& random, float extent)
{
    return Vec3{static_cast<float>(random.uniform(-extent, extent)),
                static_cast<float>(random.uniform(-extent, extent)),
                static_cast<float>(random.uniform(-extent, extent))};
}

Vec3 randomDirection(TestRandom& random)
{
    for (;;) {
        Vec3 d = randomPoint(random, 1.0f);
        if (normalise(d) > 0.01f)
            return d;
    }
}

float& componentOf(Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float componentOf(const Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

class PackedSearches : public ::testing::TestWithParam<PackedCase> {
protected:
    static constexpr int planeCount = 3;
    static constexpr int boxCount = 64;
    static constexpr int sphereCount = 30;
    Plane planes[planeCount];
    Box boxes[boxCount];
    Sphere spheres[sphereCount];
    Scene world;             // the case's objects, fresh for each case
    PackedScene packedAt[2];  // in four lanes, and in eight where the processor has AVX2
    int widthCount = 1;
    Camera view = {};
    TestRandom random{GetParam().seed};

    void SetUp() override
    {
        makeObjects();
        listObjects(GetParam().mix);
        view = randomOrbitView(random, 640, 480);
        for (uint32_t i = 0; i < world.objectCount; i++)
            world.objects[i]->prepareFrame(view);
        ASSERT_TRUE(packSceneInLanes(packedAt[0], world, view, 4));
        if (widestPackedLanes() == 8) {
            ASSERT_TRUE(packSceneInLanes(packedAt[1], world, view, 8));
            widthCount = 2;
        }
    }

    // Boxes near one another, some sharing a face or an edge, some flat; spheres of every
    // size, one around the eye's circle; a ground plane, a tilted one and a vertical one.
    void makeObjects()
    {
        planes[0].setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
        planes[1].setPlane(Vec3{0.0f, -1.5f, 0.0f}, Vec3{0.3f, 1.0f, -0.2f});
        planes[2].setPlane(Vec3{4.0f, 0.0f, 0.0f}, Vec3{1.0f, 0.0f, 0.0f});
        for (int k = 0; k < boxCount; k++) {
            const Vec3 centre = randomPoint(random, 3.0f);
            Vec3 half = {static_cast<float>(random.uniform(0.05, 1.5)),
                         static_cast<float>(random.uniform(0.05, 1.5)),
                         static_cast<float>(random.uniform(0.05, 1.5))};
            if (k % 5 == 4)
                componentOf(half, k % 3) = 0.001f;
            boxes[k].setBox(centre, half);
            if (k % 4 == 1) {
                // A neighbour against the one before: they share a face plane.
                const Box& before = boxes[k - 1];
                const float face = before.centre.x + before.halfSize.x;
                boxes[k].setBox(Vec3{face + half.x, before.centre.y, before.centre.z}, half);
            }
            if (k % 6 == 5)
                boxes[k] = boxes[k - 3];  // the same box twice: equal distances everywhere
        }
        for (int k = 0; k < sphereCount; k++) {
            float radius = static_cast<float>(random.uniform(0.1, 2.0));
            if (k == 0)
                radius = 12.0f;  // the eye inside it
            spheres[k].setSphere(randomPoint(random, 3.0f), radius);
            if (k % 5 == 4)
                spheres[k] = spheres[k - 2];
        }
    }

    void listObjects(SceneMix mix)
    {
        if (mix == planesOnly) {
            for (Plane& plane : planes)
                addObject(world, &plane);
            return;
        }
        if (mix == boxesOnly) {
            for (Box& box : boxes)
                addObject(world, &box);
            return;
        }
        if (mix == spheresOnly) {
            for (Sphere& sphere : spheres)
                addObject(world, &sphere);
            return;
        }
        if (mix == crowded) {
            // More objects than one word of the shadow search's bits holds, a run across it.
            addObject(world, &planes[0]);
            for (int k = 0; k < 40; k++)
                addObject(world, &boxes[k]);
            for (int k = 0; k < sphereCount; k++)
                addObject(world, &spheres[k]);
            for (int k = 40; k < boxCount; k++)
                addObject(world, &boxes[k]);
            addObject(world, &planes[1]);
            return;
        }
        // Runs of each kind, some shorter and some longer than a group, some kinds twice.
        addObject(world, &planes[0]);
        for (int k = 0; k < 3; k++)
            addObject(world, &boxes[k]);
        for (int k = 0; k < 2; k++)
            addObject(world, &spheres[k]);
        for (int k = 3; k < 14; k++)
            addObject(world, &boxes[k]);
        addObject(world, &planes[1]);
        for (int k = 2; k < 13; k++)
            addObject(world, &spheres[k]);
        for (int k = 14; k < 19; k++)
            addObject(world, &boxes[k]);
        addObject(world, &planes[2]);
    }

    // A ray of one of the delicate kinds, chosen by number, towards or from the objects.
    Ray makeRay(int kind)
    {
        const SceneObject& object = *world.objects[static_cast<int>(random.uniform(0, world.objectCount))];
        Ray ray = {randomPoint(random, 8.0f), randomDirection(random), farAway, nullptr, 0};
        const Box* box = dynamic_cast<const Box*>(&object);
        const Sphere* sphere = dynamic_cast<const Sphere*>(&object);
        switch (kind % 6) {
        case 0:  // from anywhere, anywhere
            break;
        case 1:  // at a box's corner or along its edge, or just past a sphere's rim
            if (box) {
                const Vec3& a = box->corners[static_cast<int>(random.uniform(0, 8))];
                const Vec3& b = box->corners[static_cast<int>(random.uniform(0, 8))];
                const float s = kind % 2 ? 0.0f : static_cast<float>(random.uniform(0.0, 1.0));
                aimAt(ray, add(a, scale(subtract(b, a), s)));
            } else if (sphere) {
                Vec3 rim = randomDirection(random);
                aimAt(ray, add(sphere->centre, scale(rim, sphere->radius)));
            }
            break;
        case 2:  // from a point on a surface, out or in
            ray.origin = pointOnSurface(object);
            break;
        case 3:  // parallel to one or two faces, from within the slabs or on their bounds
            runAlongFaces(ray, box);
            break;
        case 4:  // from a corner or the surface, towards another object's corner
            ray.origin = box ? box->corners[static_cast<int>(random.uniform(0, 8))]
                             : pointOnSurface(object);
            aimAt(ray, pointOnSurface(*world.objects[static_cast<int>(random.uniform(0, world.objectCount))]));
            break;
        case 5:  // from a centre, every component of the direction negative at times: the
                 // sphere's dot products then come out as -0
            if (box || sphere)
                ray.origin = box ? box->centre : sphere->centre;
            if (kind % 4 == 1)
                ray.direction = Vec3{-std::fabs(ray.direction.x), -std::fabs(ray.direction.y),
                                     -std::fabs(ray.direction.z)};
            break;
        }
        return ray;
    }

    void aimAt(Ray& ray, const Vec3& target)
    {
        Vec3 d = subtract(target, ray.origin);
        if (normalise(d) > 0.0f)
            ray.direction = d;
    }

    Vec3 pointOnSurface(const SceneObject& object)
    {
        if (const Box* box = dynamic_cast<const Box*>(&object)) {
            const Vec3 low = subtract(box->centre, box->halfSize);
            const Vec3 high = add(box->centre, box->halfSize);
            Vec3 p = {static_cast<float>(random.uniform(low.x, high.x)),
                      static_cast<float>(random.uniform(low.y, high.y)),
                      static_cast<float>(random.uniform(low.z, high.z))};
            const int axis = static_cast<int>(random.uniform(0, 3));
            componentOf(p, axis) = componentOf(random.uniform(0, 1) < 0.5 ? low : high, axis);
            return p;
        }
        if (const Sphere* sphere = dynamic_cast<const Sphere*>(&object))
            return add(sphere->centre, scale(randomDirection(random), sphere->radius));
        const Plane& plane = static_cast<const Plane&>(object);
        Vec3 p = randomPoint(random, 5.0f);
        return subtract(p, scale(plane.normal, dot(plane.normal, p) + plane.planeConstant));
    }

    void runAlongFaces(Ray& ray, const Box* box)
    {
        const int first = static_cast<int>(random.uniform(0, 3));
        const int axes = random.uniform(0, 1) < 0.7 ? 1 : 2;
        for (int k = 0; k < axes; k++) {
            const int axis = (first + k) % 3;
            componentOf(ray.direction, axis) = random.uniform(0, 1) < 0.5 ? 0.0f : -0.0f;
            if (box) {
                const float low = componentOf(box->centre, axis) - componentOf(box->halfSize, axis);
                const float high = componentOf(box->centre, axis) + componentOf(box->halfSize, axis);
                const double pick = random.uniform(0, 1);
                componentOf(ray.origin, axis) = pick < 0.3   ? low
                                                : pick < 0.6 ? high
                                                : pick < 0.8 ? low - faceTolerance * 0.5f
                                                             : static_cast<float>(random.uniform(low, high));
            }
        }
        normalise(ray.direction);
    }

    // A primary ray through a random pixel, as the sampler builds it.
    Ray primaryThrough(int column, int row)
    {
        Ray ray = {view.eye, unitPixelDirection(view, column, row), farAway, nullptr, 0};
        return ray;
    }

    std::string describe(const Ray& ray, int width)
    {
        char text[256];
        std::snprintf(text, sizeof text, "%d lanes, ray (%.9g, %.9g, %.9g) along (%.9g, %.9g, %.9g)",
                      width, ray.origin.x, ray.origin.y, ray.origin.z, ray.direction.x,
                      ray.direction.y, ray.direction.z);
        return text;
    }
};

// The cache's first question asks one object alone: whether it blocks before the bound is
// what the object's own test says, for every object at every lane of every group.
TEST_P(PackedSearches, EachObjectBlocksAsItsOwnTestSays)
{
    int mismatches = 0;
    for (int n = 0; n < 3000 && mismatches < 5; n++) {
        Ray ray = makeRay(n);
        ray.nearest = n % 3 == 0 ? farAway : static_cast<float>(random.uniform(0.0, 12.0));
        for (int w = 0; w < widthCount; w++) {
            const PackedScene& scene = packedAt[w];
            for (uint32_t i = 0; i < world.objectCount; i++) {
                const bool own = objectBlocks(*world.objects[i], ray, ray.nearest);
                const PackedOccluder found =
                    scene.searches->occluder(scene, ray, -1, static_cast<int>(i));
                if (found.cached == own)
                    continue;
                ++mismatches;
                ADD_FAILURE() << "object " << i << (own ? " blocks" : " does not block") << ": "
                              << describe(ray, scene.lanes);
            }
        }
    }
}

// The nearest hit of primary rays (with the objects' rectangles) and of other rays (leaving
// out the object they leave): the same object, the same distance, part and box normal.
TEST_P(PackedSearches, NearestHitIsTheListsNearest)
{
    int mismatches = 0;
    for (int n = 0; n < 10000 && mismatches < 5; n++) {
        const int level = n % 2;
        const int column = static_cast<int>(random.uniform(0, view.traceWidth));
        const int row = static_cast<int>(random.uniform(0, view.traceHeight));
        Ray ray = level == 0 ? primaryThrough(column, row) : makeRay(n / 2);
        const int left = level == 0 || n % 3 == 0 ? -1 : static_cast<int>(random.uniform(0, world.objectCount));
        if (left >= 0) {
            ray.hitObject = world.objects[left];
            ray.hitIndex = n % 6 == 1 ? 0 : left + 1;  // an index not given is looked up
        }
        Ray expected = ray;
        Hit expectedHit = {};
        findNearestThroughObjects(world, expected, level, column, row, expectedHit);
        for (int w = 0; w < widthCount; w++) {
            const PackedScene& scene = packedAt[w];
            Ray packed = ray;
            Hit hit = {};
            scene.searches->nearest(scene, packed, level, column, row, hit);
            bool same = packed.hitIndex == expected.hitIndex && sameBits(packed.nearest, expected.nearest);
            if (same && expected.hitIndex != 0) {
                same = packed.hitObject == expected.hitObject && sameBits(hit.t[0], expectedHit.t[0]) &&
                       hit.part == expectedHit.part;
                if (dynamic_cast<const Box*>(packed.hitObject) != nullptr)
                    same = same && sameBits(hit.normal, expectedHit.normal);
            }
            if (same)
                continue;
            ++mismatches;
            ADD_FAILURE() << "level " << level << ": hit index " << packed.hitIndex << " at "
                          << packed.nearest << " instead of " << expected.hitIndex << " at "
                          << expected.nearest << ", " << describe(ray, scene.lanes);
        }
    }
}

// Shadow rays towards a light: which object answers, and whether it was the cached one,
// with the shaded object and the cached one left out of the search.
TEST_P(PackedSearches, ShadowQueryFindsTheFirstBlockerInListOrder)
{
    int mismatches = 0;
    for (int n = 0; n < 10000 && mismatches < 5; n++) {
        Ray shadow = makeRay(n);
        const Vec3 light = add(shadow.origin, scale(shadow.direction, static_cast<float>(random.uniform(0.5, 15.0))));
        Vec3 towards = subtract(light, shadow.origin);
        shadow.nearest = normalise(towards);
        if (shadow.nearest > 0.0f)
            shadow.direction = towards;
        const int shaded = n % 4 == 0 ? -1 : static_cast<int>(random.uniform(0, world.objectCount));
        const int cached = n % 3 == 0 ? -1 : n % 7 == 0 ? shaded : static_cast<int>(random.uniform(0, world.objectCount));
        const ObjectOccluder expected = findOccluderThroughObjects(world, 
            shadow, shaded < 0 ? nullptr : world.objects[shaded], cached < 0 ? nullptr : world.objects[cached]);
        const int expectedPosition = positionOf(world, expected.object);
        for (int w = 0; w < widthCount; w++) {
            const PackedScene& scene = packedAt[w];
            const PackedOccluder found = scene.searches->occluder(scene, shadow, shaded, cached);
            if (found.position == expectedPosition && found.cached == expected.cached)
                continue;
            ++mismatches;
            ADD_FAILURE() << "blocker " << found.position << (found.cached ? " (cached)" : "")
                          << " instead of " << expectedPosition
                          << (expected.cached ? " (cached)" : "") << ", shaded " << shaded
                          << ", cached " << cached << ", " << describe(shadow, scene.lanes);
        }
    }
}

// ---- Packets of primary rays ----

// The packets of rays that tracePixels traces, at every lane width, against the one-ray
// tracer through the objects' own operations: the same samples to the bit and the same ray
// counts. The objects get colours, some of them mirrors, and the lights stand anywhere, on
// surfaces too, so that shadow and reflection rays start on every kind of surface and reach
// lights beyond, between and against the objects.
class PacketRays : public PackedSearches {
protected:
    struct Pixels {
        std::vector<int32_t> columns;
        std::vector<int32_t> rows;
        void add(int column, int row)
        {
            columns.push_back(column);
            rows.push_back(row);
        }
    };

    void SetUp() override
    {
        PackedSearches::SetUp();
        for (uint32_t i = 0; i < world.objectCount; i++) {
            SceneObject& object = *world.objects[i];
            object.colour = Vec3{static_cast<float>(random.uniform(0.1, 1.0)),
                                 static_cast<float>(random.uniform(0.1, 1.0)),
                                 static_cast<float>(random.uniform(0.1, 1.0))};
            if (i % 3 == 1) {
                object.reflectivity = 0.5f;
                object.surfaceWeight = 0.5f;
            }
        }
    }

    const SceneObject& someObject()
    {
        return *world.objects[static_cast<int>(random.uniform(0, world.objectCount))];
    }

    void placeLights()
    {
        for (int i = 0; i < 2; i++) {
            const double pick = random.uniform(0, 1);
            world.lights[i].position =
                pick < 0.3 ? pointOnSurface(someObject())
                           : randomPoint(random, pick < 0.6 ? 4.0f : 12.0f);
            world.lights[i].colour = Vec3{static_cast<float>(random.uniform(0.2, 1.0)),
                                    static_cast<float>(random.uniform(0.2, 1.0)),
                                    static_cast<float>(random.uniform(0.2, 1.0))};
        }
        world.lightCount = random.uniform(0, 1) < 0.2 ? 1 : 2;
    }

    // A view from a new eye, the objects prepared and packed for it at every width.
    void lookFrom(const Vec3& eye, const Vec3& target)
    {
        view = lookAt(eye, target, 640, 480);
        for (uint32_t i = 0; i < world.objectCount; i++)
            world.objects[i]->prepareFrame(view);
        ASSERT_TRUE(packSceneInLanes(packedAt[0], world, view, 4));
        if (widthCount == 2) {
            ASSERT_TRUE(packSceneInLanes(packedAt[1], world, view, 8));
        }
    }

    int randomColumn() { return static_cast<int>(random.uniform(0, view.traceWidth)); }
    int randomRow() { return static_cast<int>(random.uniform(0, view.traceHeight)); }

    // The pixel a point projects to, and its neighbours, where the point lies ahead.
    void addPixelsAt(Pixels& pixels, const Vec3& point, int count)
    {
        const Vec3 v = viewSpace(view, point);
        if (!(v.z > 0.01f))
            return;
        const float column = projectColumn(view, v);
        const float row = projectRow(view, v);
        if (!(column > 1.0f && column < view.traceWidth - 2.0f && row > 1.0f &&
              row < view.traceHeight - 2.0f))
            return;
        for (int k = 0; k < count; k++)
            pixels.add(static_cast<int>(column) + k % 2, static_cast<int>(row) + k / 2 % 2);
    }

    // A point on a box's edge or at its corner, or on a sphere's rim as seen from the eye.
    Vec3 pointOnAnOutline(const SceneObject& object)
    {
        if (const Box* box = dynamic_cast<const Box*>(&object)) {
            const Vec3& a = box->corners[static_cast<int>(random.uniform(0, 8))];
            const Vec3& b = box->corners[static_cast<int>(random.uniform(0, 8))];
            const float s =
                random.uniform(0, 1) < 0.3 ? 0.0f : static_cast<float>(random.uniform(0, 1));
            return add(a, scale(subtract(b, a), s));
        }
        if (const Sphere* sphere = dynamic_cast<const Sphere*>(&object)) {
            Vec3 towardsEye = subtract(view.eye, sphere->centre);
            normalise(towardsEye);
            Vec3 across = cross(towardsEye, randomDirection(random));
            if (normalise(across) == 0.0f)
                return sphere->centre;
            return add(sphere->centre, scale(across, sphere->radius));
        }
        return pointOnSurface(object);
    }

    // Pixels of one of four kinds: a coherent run of a row, pixels scattered anywhere, pixels
    // at the outlines of objects (rays grazing edges, corners and rims), pixels on different
    // objects side by side. From 1 to 19 of them, so that packets are partly filled too.
    Pixels makePixels(int n)
    {
        Pixels pixels;
        const int count = 1 + n % 19;
        const SceneObject& some = someObject();
        auto wanting = [&] { return static_cast<int>(pixels.columns.size()) < count; };
        switch (n % 4) {
        case 0: {
            const int step = 1 + static_cast<int>(random.uniform(0, 4));
            const int row = randomRow();
            const int first = static_cast<int>(random.uniform(0, view.traceWidth - count * step));
            for (int k = 0; k < count; k++)
                pixels.add(first + k * step, row);
            break;
        }
        case 1:
            for (int k = 0; k < count; k++)
                pixels.add(randomColumn(), randomRow());
            break;
        case 2:
            for (int tries = 0; tries < 50 && wanting(); tries++)
                addPixelsAt(pixels, pointOnAnOutline(some), 1 + tries % 4);
            break;
        case 3:
            for (int tries = 0; tries < 50 && wanting(); tries++)
                addPixelsAt(pixels, pointOnSurface(someObject()), 1);
            break;
        }
        if (pixels.columns.empty())
            pixels.add(randomColumn(), randomRow());
        return pixels;
    }

    // Traces the pixels as packets at every width and one by one; the number of faults.
    int compare(const Pixels& pixels, const char* kind)
    {
        const int count = static_cast<int>(pixels.columns.size());
        std::vector<Sample> expected(static_cast<size_t>(count));
        TraceState one;
        one.scene = &world;
        for (int k = 0; k < count; k++) {
            const int column = pixels.columns[static_cast<size_t>(k)];
            const int row = pixels.rows[static_cast<size_t>(k)];
            Ray ray = primaryRay(view.eye, unitPixelDirection(view, column, row));
            traceRay(one, ray, expected[static_cast<size_t>(k)], 0, column, row);
        }
        int faults = 0;
        for (int w = 0; w < widthCount; w++) {
            TraceState packets;
            packets.scene = &world;
            packets.packed = &packedAt[w];
            std::vector<Sample> got(static_cast<size_t>(count));
            tracePixels(packets, view, count, pixels.columns.data(), pixels.rows.data(),
                        got.data());
            for (int k = 0; k < count; k++) {
                const Sample& a = got[static_cast<size_t>(k)];
                const Sample& b = expected[static_cast<size_t>(k)];
                if (a.signature == b.signature && sameBits(a.colour, b.colour))
                    continue;
                if (++faults <= 5)
                    ADD_FAILURE() << kind << ", " << packedAt[w].lanes << " lanes, pixel ("
                                  << pixels.columns[static_cast<size_t>(k)] << ", "
                                  << pixels.rows[static_cast<size_t>(k)] << ") of " << count
                                  << ": signature " << a.signature << " instead of " << b.signature;
            }
            if (packets.counters.raysTotal != one.counters.raysTotal ||
                packets.counters.shadowRays != one.counters.shadowRays) {
                ++faults;
                ADD_FAILURE() << kind << ", " << packedAt[w].lanes << " lanes: rays "
                              << packets.counters.raysTotal << " and shadow rays "
                              << packets.counters.shadowRays << " instead of "
                              << one.counters.raysTotal << " and " << one.counters.shadowRays;
            }
        }
        return faults;
    }
};

TEST_P(PacketRays, TraceAsTheOneRayTracer)
{
    const char* kinds[] = {"a row", "scattered pixels", "outlines", "different objects"};
    int faults = 0;
    for (int n = 0; n < 1200 && faults < 5; n++) {
        if (n % 40 == 0)
            placeLights();
        faults += compare(makePixels(n), kinds[n % 4]);
    }
}

// An eye on a surface, or at a box's corner: the primary rays start on the surface, leave it
// or run into it and along it.
TEST_P(PacketRays, TraceAsTheOneRayTracerFromAnEyeOnASurface)
{
    int faults = 0;
    for (int v = 0; v < 12 && faults < 5; v++) {
        const SceneObject& object = *world.objects[static_cast<int>(random.uniform(0, world.objectCount))];
        const Box* box = dynamic_cast<const Box*>(&object);
        const Vec3 eye = box && v % 2 == 0 ? box->corners[v % 8] : pointOnSurface(object);
        const Vec3 target =
            v % 3 == 0 ? Vec3{0.0f, 1.0f, 0.0f} : pointOnSurface(*world.objects[v % world.objectCount]);
        lookFrom(eye, target);
        placeLights();
        for (int n = 0; n < 100 && faults < 5; n++)
            faults += compare(makePixels(n), "from a surface");
    }
}

const PackedCase sceneCases[] = {
    {"Planes", planesOnly, 1}, {"Boxes", boxesOnly, 2},    {"MoreBoxes", boxesOnly, 3},
    {"Spheres", spheresOnly, 4}, {"Mixed", mixedRuns, 5}, {"MoreMixed", mixedRuns, 6},
    {"Crowded", crowded, 7},
};

std::string caseName(const ::testing::TestParamInfo<PackedCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, PackedSearches, ::testing::ValuesIn(sceneCases), caseName);
INSTANTIATE_TEST_SUITE_P(Scenes, PacketRays, ::testing::ValuesIn(sceneCases), caseName);

// A packet's shadow rays towards a light ask its last occluder together: each of them that it
// blocks counts as a cache hit. Of the others, the first object in list order that blocks any
// of them becomes the light's last occluder. Two boxes over the ground shade two pixels each.
TEST(PacketShadowCache, AskedTogetherThenTheFirstBlockerInListOrderIsKept)
{
    Plane ground;
    ground.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    Box left, right;
    left.setBox(Vec3{-1.5f, 1.0f, 0.0f}, Vec3{0.6f, 0.1f, 0.6f});
    right.setBox(Vec3{1.5f, 1.0f, 0.0f}, Vec3{0.6f, 0.1f, 0.6f});
    Scene world;
    addObject(world, &ground);
    addObject(world, &left);
    addObject(world, &right);
    world.lights[0] = Light{Vec3{0.0f, 6.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f}};
    world.lightCount = 1;
    const Camera view = lookAt(Vec3{0.0f, 7.0f, -7.0f}, Vec3{0.0f, 0.0f, 0.0f}, 640, 480);
    for (uint32_t i = 0; i < world.objectCount; i++)
        world.objects[i]->prepareFrame(view);
    // Ground points in the left box's shadow, then in the right one's.
    const float xs[4] = {-1.9f, -1.7f, 1.7f, 1.9f};
    int32_t columns[4], rows[4];
    for (int k = 0; k < 4; k++) {
        const Vec3 v = viewSpace(view, Vec3{xs[k], 0.0f, 0.0f});
        columns[k] = static_cast<int>(projectColumn(view, v));
        rows[k] = static_cast<int>(projectRow(view, v));
    }
    // Which box blocks each pixel's shadow ray, as the one-ray tracer's cache answers.
    for (int k = 0; k < 4; k++)
        for (Box* box : {&left, &right}) {
            TraceState one;
            one.scene = &world;
            one.lastOccluder[0] = box;
            Ray ray = primaryRay(view.eye, unitPixelDirection(view, columns[k], rows[k]));
            Sample sample;
            traceRay(one, ray, sample, 0, columns[k], rows[k]);
            ASSERT_EQ(one.counters.shadowCacheHits, (box == &left) == (k < 2) ? 1 : 0)
                << "pixel " << k << " is not in the shadow of one box only";
        }

    const int widths = widestPackedLanes() == 8 ? 2 : 1;
    for (int w = 0; w < widths; w++) {
        PackedScene scene;
        ASSERT_TRUE(packSceneInLanes(scene, world, view, w == 0 ? 4 : 8));
        TraceState packets;
        packets.scene = &world;
        packets.packed = &scene;
        Sample samples[4];
        const SceneObject* kept[3];
        int hits[3];
        for (int round = 0; round < 3; round++) {
            packets.counters.shadowCacheHits = 0;
            tracePixels(packets, view, 4, columns, rows, samples);
            kept[round] = packets.lastOccluder[0];
            hits[round] = packets.counters.shadowCacheHits;
        }
        EXPECT_EQ(hits[0], 0) << scene.lanes << " lanes: an empty cache answers nothing";
        EXPECT_EQ(kept[0], &left) << scene.lanes << " lanes";
        EXPECT_EQ(hits[1], 2) << scene.lanes << " lanes";
        EXPECT_EQ(kept[1], &right) << scene.lanes << " lanes";
        EXPECT_EQ(hits[2], 2) << scene.lanes << " lanes";
        EXPECT_EQ(kept[2], &left) << scene.lanes << " lanes";
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(samples[k].signature, 1u | 1u << 8) << "pixel " << k << " is not shadowed";
    }
}

// The frame's packing tests as many objects at once as the processor can, whatever the
// compiler and the build: eight, with the AVX2 unit's searches, where it has AVX2.
TEST(PackScene, TakesTheWidestLanesOfTheProcessor)
{
    Plane ground;
    Scene world;
    addObject(world, &ground);
    PackedScene scene;
    ASSERT_TRUE(packScene(scene, world, handView(Vec3{0, 1, -5}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0})));
    const bool avx2 = __builtin_cpu_supports("avx2");
    EXPECT_EQ(widestPackedLanes(), avx2 ? 8 : 4);
    EXPECT_EQ(scene.lanes, widestPackedLanes());
    EXPECT_EQ(scene.searches, avx2 ? &packedSearchesAvx2 : &packedSearchesSse2);
}

// An object of a class the packing does not know leaves the whole list to the virtual path.
TEST(PackScene, RefusesAnObjectOfAnotherClass)
{
    struct MarkedBox : Box {};
    Plane ground;
    MarkedBox box;
    Scene world;
    addObject(world, &ground);
    addObject(world, &box);
    PackedScene scene;
    EXPECT_FALSE(packScene(scene, world, handView(Vec3{0, 1, -5}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0})));
    EXPECT_EQ(scene.groupCount, 0);
}

}  // namespace
