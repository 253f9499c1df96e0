// rebuild_test.cpp -- both scenes built again and again, as every full-screen switch does
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "frame/frame.h"
#include "tests/scenes/built_scenes.h"
#include "tests/support/allocations.h"

namespace {

// A record of each scene, fresh for every case.
struct SceneRecords {
    boxes::BoxScene boxes;
    spheres::SphereScene spheres;
};

struct RebuildCase {
    const char* name;
    uint32_t objectCount;
    void (*build)(SceneRecords& records);
    void (*animate)(SceneRecords& records, float t);
    // What the user or the tracer may have changed besides the scene's lists.
    void (*spoil)(SceneRecords& records);
    void (*expectBuilt)(const SceneRecords& records);
    // What animateScene makes of the set-up that a new set-up undoes.
    void (*expectUnanimated)(const SceneRecords& records);
};

void PrintTo(const RebuildCase& c, std::ostream* out)
{
    *out << c.name;
}

const RebuildCase rebuildCases[] = {
    {"boxes", 9, [](SceneRecords& r) { boxes::buildScene(r.boxes, scene); },
     [](SceneRecords& r, float t) { boxes::animateScene(r.boxes, t); },
     [](SceneRecords& r) { r.boxes.boxes[2].colour = Vec3{0.0f, 0.0f, 0.0f}; },
     [](const SceneRecords& r) { expectBuiltBoxScene(r.boxes); },
     [](const SceneRecords& r) { EXPECT_EQ(r.boxes.boxes[2].reflectivity, 0.0f); }},
    // The central sphere is reflective only once animateScene has made it so.
    {"spheres", 11, [](SceneRecords& r) { spheres::buildScene(r.spheres, scene); },
     [](SceneRecords& r, float t) { spheres::animateScene(r.spheres, t); },
     [](SceneRecords& r) { r.spheres.boxes[1].surfaceWeight = 0.0f; },
     [](const SceneRecords& r) { expectBuiltSphereScene(r.spheres); },
     [](const SceneRecords& r) { EXPECT_EQ(r.spheres.spheres[3].reflectivity, 0.0f); }},
};

class Rebuilding : public ::testing::TestWithParam<RebuildCase> {};

// A full-screen switch builds the scene again: what the user or the tracer changed is reset,
// and the same objects are reused, so memory stays flat however often it happens.
TEST_P(Rebuilding, ResetsTheSceneAndAllocatesNothing)
{
    const RebuildCase& c = GetParam();
    SceneRecords records;
    c.build(records);
    ASSERT_EQ(scene.objectCount, c.objectCount);
    SceneObject* first[objectCapacity];
    for (uint32_t i = 0; i < c.objectCount; ++i)
        first[i] = scene.objects[i];

    c.animate(records, 3.0f);
    scene.lightCount = 1;
    scene.objectCount = 40;
    c.spoil(records);

    long before = allocationCount();
    for (int rebuild = 0; rebuild < 100; ++rebuild)
        c.build(records);
    EXPECT_EQ(allocationCount(), before);
    c.expectBuilt(records);
    for (uint32_t i = 0; i < c.objectCount; ++i)
        EXPECT_EQ(scene.objects[i], first[i]) << "object " << i;
    c.expectUnanimated(records);
}

INSTANTIATE_TEST_SUITE_P(BothScenes, Rebuilding, ::testing::ValuesIn(rebuildCases),
                         [](const ::testing::TestParamInfo<RebuildCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
