// packed_frames_test.cpp -- whole frames of both programs' scenes, traced as packets of rays
// through the packed scene, against the same primary rays traced again one by one through
// the objects' virtual tests and through the scene packed in four lanes, and as packets of
// four: the same samples to the bit and the same ray counts (the shadow-cache hits of the
// two one-by-one replays too)
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "frame/frame.h"
#include "scenes/boxes/box_scene.h"
#include "scenes/spheres/sphere_scene.h"
#include "tests/support/scene_frame.h"
#include "trace/packed_scene.h"

namespace {

struct FrameCase {
    bool spheres;
    Resolution size;
    int gridStep;
    uint32_t tick;
};


bool sameSample(const Sample& a, const Sample& b)
{
    return a.signature == b.signature && std::memcmp(&a.colour, &b.colour, sizeof a.colour) == 0;
}

class PackedFrames : public ::testing::TestWithParam<FrameCase> {
protected:
    // Room for the largest size of the cases.
    static void SetUpTestSuite() { ASSERT_TRUE(allocateSampleStore(sampler, 1920 * 1080)); }
};

// The frame's traced slots hold their primary rays' samples; tracing the same rays from empty
// caches one by one in the order of the slots, with no packed scene and in four lanes, and
// as packets of four rays, must find every one of them again and count every ray alike.
TEST_P(PackedFrames, SampleAndCountAsTheObjectsOwnTests)
{
    const FrameCase& c = GetParam();
    const Camera camera = setUpSceneFrame(c.spheres, c.size, c.tick);
    RayCounters frameRays;
    traceFrame(sampler, scene, camera, c.gridStep, frameRays);
    ASSERT_NE(framePackedScene(sampler), nullptr) << "the scene was not packed";

    const std::unique_ptr<PackedScene, void (*)(PackedScene*)> fourLanes(newPackedScene(),
                                                                       deletePackedScene);
    ASSERT_TRUE(packSceneInLanes(*fourLanes, scene, camera, 4));
    TraceState objectsOwn;
    objectsOwn.scene = &scene;
    TraceState narrow;
    narrow.scene = &scene;
    narrow.packed = fourLanes.get();
    TraceState packets;
    packets.scene = &scene;
    packets.packed = fourLanes.get();
    std::vector<int32_t> columns, rows;
    std::vector<int> slots;
    const SampleStore& store = sampleStoreOf(sampler);
    for (int slot = 0; slot < store.slotsUsed; ++slot) {
        const int32_t* position = &store.vertexPositions[positionComponents * slot];
        if (position[0] < 0 || !store.traced[slot])
            continue;
        columns.push_back(position[0]);
        rows.push_back(position[1]);
        slots.push_back(slot);
    }
    std::vector<Sample> packed(slots.size());
    tracePixels(packets, camera, static_cast<int>(slots.size()), columns.data(), rows.data(),
                packed.data());
    packets.counters.primaryRays = static_cast<int>(slots.size());

    int mismatches = 0;
    auto expectSame = [&](const Sample& sample, size_t k, const char* how) {
        const int slot = slots[k];
        if (!sameSample(sample, store.pool[slot]) && ++mismatches <= 5)
            ADD_FAILURE() << "pixel (" << columns[k] << ", " << rows[k] << "): signature "
                          << store.pool[slot].signature << " in the frame, " << sample.signature
                          << " " << how;
    };
    for (size_t k = 0; k < slots.size(); ++k) {
        for (TraceState* state : {&objectsOwn, &narrow}) {
            Ray ray = primaryRayThrough(camera, columns[k], rows[k]);
            Sample sample;
            state->counters.primaryRays++;
            traceRay(*state, ray, sample, 0, columns[k], rows[k]);
            expectSame(sample, k, state == &narrow ? "in four lanes" : "through the objects");
        }
        expectSame(packed[k], k, "in packets of four");
    }
    EXPECT_EQ(mismatches, 0);
    for (const TraceState* state : {&objectsOwn, &narrow, &packets}) {
        EXPECT_EQ(frameRays.raysTotal, state->counters.raysTotal);
        EXPECT_EQ(frameRays.primaryRays, state->counters.primaryRays);
        EXPECT_EQ(frameRays.shadowRays, state->counters.shadowRays);
    }
    EXPECT_EQ(objectsOwn.counters.shadowCacheHits, narrow.counters.shadowCacheHits);
}

// Both scenes at the programs' start settings and at every pixel, at ticks around the
// orbit, including its lowest point and the counter's last values; and at the smallest trace
// size at ticks every 1/24 of a revolution, with grid steps from 2 to 32.
std::vector<FrameCase> frameCases()
{
    const uint32_t ticks[] = {0, 9425, 15000, 123456, 4294967295u};
    std::vector<FrameCase> cases;
    for (bool spheres : {false, true})
        for (uint32_t tick : ticks) {
            cases.push_back(FrameCase{spheres, resolutionTable[2], 4, tick});
            cases.push_back(FrameCase{spheres, resolutionTable[1], 1, tick});
        }
    const int gridSteps[] = {2, 4, 8, 16, 32};
    for (bool spheres : {false, true})
        for (int k = 0; k < 24; k++)
            cases.push_back(FrameCase{spheres, resolutionTable[0], gridSteps[k % 5],
                                      18850u * k / 24 + 1});
    cases.push_back(FrameCase{false, resolutionTable[5], 8, 777});
    cases.push_back(FrameCase{true, resolutionTable[5], 2, 31337});
    // Sizes off the table.
    cases.push_back(FrameCase{true, {1920, 1080}, 8, 9425});
    cases.push_back(FrameCase{false, {1920, 1080}, 4, 2500});
    cases.push_back(FrameCase{true, {1366, 768}, 2, 15000});
    cases.push_back(FrameCase{false, {2, 4096}, 1, 4294967295u});
    cases.push_back(FrameCase{true, {4096, 2}, 1, 123456});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(BothScenes, PackedFrames, ::testing::ValuesIn(frameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             const FrameCase& c = info.param;
                             return std::string(c.spheres ? "Spheres" : "Boxes") + "Size" +
                                    std::to_string(c.size.width) + "x" +
                                    std::to_string(c.size.height) + "Grid" +
                                    std::to_string(c.gridStep) + "Tick" + std::to_string(c.tick);
                         });

}  // namespace
