// packed_scene_test.cpp -- the tracer's packed searches, at every lane width this processor
// has, against the objects' own tests over many seeded random rays: rays that graze edges and
// corners, start on a surface, or run parallel to a face, as well as rays from anywhere
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/trace/trace_fixtures.h"
#include "trace/packed_scene.h"

namespace {

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const Vec3& a, const Vec3& b)
{
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

bool acceptedDistance(float t, float bound)
{
    return t > 0.0f && t < bound;
}

// ---- The plain scalar forms, through the objects' virtual tests ----

// Does the object's own test put a hit strictly between the origin and the bound?
bool objectBlocks(const SceneObject& object, const Ray& ray, float bound)
{
    Hit hit;
    return object.intersect(ray, hit) && acceptedDistance(hit.t[0], bound);
}

struct NearestFound {
    int hitIndex = 0;
    float nearest = farAway;
    Hit hit = {};
};

// The nearest hit in list order, the earlier of equal distances winning.
NearestFound scalarNearest(const Ray& ray, int level, int column, int row, int left)
{
    NearestFound found;
    for (uint32_t i = 0; i < objectCount; i++) {
        const SceneObject& object = *objectList[i];
        Hit hit;
        if (level == 0) {
            if (!object.coversPixel(column, row) || !object.intersectPrimary(ray.direction, hit))
                continue;
        } else if (static_cast<int>(i) == left || !object.intersect(ray, hit)) {
            continue;
        }
        if (acceptedDistance(hit.t[0], found.nearest)) {
            found.nearest = hit.t[0];
            found.hitIndex = static_cast<int>(i) + 1;
            found.hit = hit;
        }
    }
    return found;
}

// The light's last occluder first, unless it is the shaded object; then the first blocker
// in list order but those two.
PackedOccluder scalarOccluder(const Ray& shadow, int shaded, int cached)
{
    if (cached >= 0 && cached != shaded && objectBlocks(*objectList[cached], shadow, shadow.nearest))
        return PackedOccluder{cached, true};
    for (uint32_t i = 0; i < objectCount; i++) {
        const int p = static_cast<int>(i);
        if (p != shaded && p != cached && objectBlocks(*objectList[i], shadow, shadow.nearest))
            return PackedOccluder{p, false};
    }
    return PackedOccluder{-1, false};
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
    TraceScene packedAt[2];  // in four lanes, and in eight where the processor has AVX2
    int widthCount = 1;
    Camera view = {};
    TestRandom random{GetParam().seed};

    void SetUp() override
    {
        makeObjects();
        objectCount = 0;
        listObjects(GetParam().mix);
        view = randomOrbitView(random, 640, 480);
        for (uint32_t i = 0; i < objectCount; i++)
            objectList[i]->prepareFrame(view);
        ASSERT_TRUE(packScene(packedAt[0], view, 4));
        if (widestPackedLanes() == 8) {
            ASSERT_TRUE(packScene(packedAt[1], view, 8));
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
                addObject(&plane);
            return;
        }
        if (mix == boxesOnly) {
            for (Box& box : boxes)
                addObject(&box);
            return;
        }
        if (mix == spheresOnly) {
            for (Sphere& sphere : spheres)
                addObject(&sphere);
            return;
        }
        if (mix == crowded) {
            // More objects than one word of the shadow search's bits holds, a run across it.
            addObject(&planes[0]);
            for (int k = 0; k < 40; k++)
                addObject(&boxes[k]);
            for (int k = 0; k < sphereCount; k++)
                addObject(&spheres[k]);
            for (int k = 40; k < boxCount; k++)
                addObject(&boxes[k]);
            addObject(&planes[1]);
            return;
        }
        // Runs of each kind, some shorter and some longer than a group, some kinds twice.
        addObject(&planes[0]);
        for (int k = 0; k < 3; k++)
            addObject(&boxes[k]);
        for (int k = 0; k < 2; k++)
            addObject(&spheres[k]);
        for (int k = 3; k < 14; k++)
            addObject(&boxes[k]);
        addObject(&planes[1]);
        for (int k = 2; k < 13; k++)
            addObject(&spheres[k]);
        for (int k = 14; k < 19; k++)
            addObject(&boxes[k]);
        addObject(&planes[2]);
    }

    // A ray of one of the delicate kinds, chosen by number, towards or from the objects.
    Ray makeRay(int kind)
    {
        const SceneObject& object = *objectList[static_cast<int>(random.uniform(0, objectCount))];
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
            aimAt(ray, pointOnSurface(*objectList[static_cast<int>(random.uniform(0, objectCount))]));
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
            const TraceScene& scene = packedAt[w];
            for (uint32_t i = 0; i < objectCount; i++) {
                const bool own = objectBlocks(*objectList[i], ray, ray.nearest);
                const PackedOccluder found = findOccluderPacked(scene, ray, -1, static_cast<int>(i));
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
        const int left = level == 0 || n % 3 == 0 ? -1 : static_cast<int>(random.uniform(0, objectCount));
        if (left >= 0) {
            ray.hitObject = objectList[left];
            ray.hitIndex = n % 6 == 1 ? 0 : left + 1;  // an index not given is looked up
        }
        const NearestFound expected = scalarNearest(ray, level, column, row, left);
        for (int w = 0; w < widthCount; w++) {
            const TraceScene& scene = packedAt[w];
            Ray packed = ray;
            Hit hit = {};
            findNearestPacked(scene, packed, level, column, row, hit);
            bool same = packed.hitIndex == expected.hitIndex && sameBits(packed.nearest, expected.nearest);
            if (same && expected.hitIndex != 0) {
                same = packed.hitObject == objectList[expected.hitIndex - 1] &&
                       sameBits(hit.t[0], expected.hit.t[0]) && hit.part == expected.hit.part;
                if (dynamic_cast<const Box*>(packed.hitObject) != nullptr)
                    same = same && sameBits(hit.normal, expected.hit.normal);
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
        const int shaded = n % 4 == 0 ? -1 : static_cast<int>(random.uniform(0, objectCount));
        const int cached = n % 3 == 0 ? -1 : n % 7 == 0 ? shaded : static_cast<int>(random.uniform(0, objectCount));
        const PackedOccluder expected = scalarOccluder(shadow, shaded, cached);
        for (int w = 0; w < widthCount; w++) {
            const TraceScene& scene = packedAt[w];
            const PackedOccluder found = findOccluderPacked(scene, shadow, shaded, cached);
            if (found.position == expected.position && found.cached == expected.cached)
                continue;
            ++mismatches;
            ADD_FAILURE() << "blocker " << found.position << (found.cached ? " (cached)" : "")
                          << " instead of " << expected.position
                          << (expected.cached ? " (cached)" : "") << ", shaded " << shaded
                          << ", cached " << cached << ", " << describe(shadow, scene.lanes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PackedSearches,
                         ::testing::Values(PackedCase{"Planes", planesOnly, 1},
                                           PackedCase{"Boxes", boxesOnly, 2},
                                           PackedCase{"MoreBoxes", boxesOnly, 3},
                                           PackedCase{"Spheres", spheresOnly, 4},
                                           PackedCase{"Mixed", mixedRuns, 5},
                                           PackedCase{"MoreMixed", mixedRuns, 6},
                                           PackedCase{"Crowded", crowded, 7}),
                         [](const ::testing::TestParamInfo<PackedCase>& info) {
                             return std::string(info.param.name);
                         });

// An object of a class the packing does not know leaves the whole list to the virtual path.
TEST(PackScene, RefusesAnObjectOfAnotherClass)
{
    struct MarkedBox : Box {};
    Plane ground;
    MarkedBox box;
    objectCount = 0;
    addObject(&ground);
    addObject(&box);
    TraceScene scene;
    EXPECT_FALSE(packScene(scene, handView(Vec3{0, 1, -5}, Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0})));
    EXPECT_EQ(scene.groupCount, 0);
}

}  // namespace
