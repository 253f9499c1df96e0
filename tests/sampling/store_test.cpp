// store_test.cpp -- the sample store: allocation, commit, quads and the per-frame reset
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "sampling/sampling.h"
#include "tests/sampling/sampling_fixtures.h"
#include "tests/support/address_space.h"

namespace {

// One thread's frame of 512 x 384 trace pixels, filled by hand.
class SamplingStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allocateSampleStore(sampler, storeCapacity));
        worker = &beginSampling(sampler, scene, view);
    }

    void commitAt(int column, int row, Vec3 colour, uint32_t signature)
    {
        Sample* sample = takeSample(*worker);
        sample->signature = signature;
        sample->colour = colour;
        commitSample(*worker, column, row, sample, false);
    }

    Camera view = orbitView(0, 512, 384);
    SamplingWorker* worker = nullptr;
};

TEST_F(SamplingStore, AllocatingAgainReusesTheArraysAndEmptiesThem)
{
    const SampleStore before = sampler.store;
    commitAt(3, 5, Vec3{1.0f, 2.0f, 3.0f}, 7);
    commitAt(4, 5, Vec3{1.0f, 2.0f, 3.0f}, 7);
    emitQuad(*worker, sampleAt(sampler.store, 3, 5), sampleAt(sampler.store, 4, 5), sampleAt(sampler.store, 4, 5), sampleAt(sampler.store, 3, 5));
    endSampling(*worker);
    // An entry set behind the store's back must go too: a new rendering context starts
    // from an empty map whatever the last frame left.
    sampler.store.pixelEntry[storeCapacity - 1] = static_cast<uint64_t>(sampler.store.frame) << 32;

    ASSERT_TRUE(allocateSampleStore(sampler, storeCapacity));
    const SampleStore& after = sampler.store;
    EXPECT_EQ(after.pool, before.pool);
    EXPECT_EQ(after.pixelEntry, before.pixelEntry);
    EXPECT_EQ(after.vertexPositions, before.vertexPositions);
    EXPECT_EQ(after.vertexColours, before.vertexColours);
    EXPECT_EQ(after.traced, before.traced);
    EXPECT_EQ(after.quadIndices, before.quadIndices);
    EXPECT_EQ(after.capacity, storeCapacity);
    EXPECT_GE(after.slotCapacity, storeCapacity);
    EXPECT_EQ(after.samplesUsed, 0);
    EXPECT_EQ(after.slotsUsed, 0);
    EXPECT_EQ(after.quadIndexCount, 0);
    EXPECT_EQ(setMapEntries(), 0);
}

// Sampled alone, slots are handed out in order: the slot is the vertex, which keeps the
// colour it was committed with, and the map leads from the pixel to the slot.
TEST_F(SamplingStore, CommitEntersVertexAndMapEntryInSlotOrder)
{
    commitAt(10, 20, Vec3{0.25f, 0.5f, 2.5f}, 3);
    Sample* second = takeSample(*worker);
    second->signature = 9;
    second->colour = Vec3{-1.0f, 4.0f, 0.0f};
    commitSample(*worker, 511, 383, second, false);
    second->colour = Vec3{9.0f, 9.0f, 9.0f};
    endSampling(*worker);

    const SampleStore& store = sampler.store;
    EXPECT_EQ(store.samplesUsed, 2);
    EXPECT_EQ(store.slotsUsed, 2);
    EXPECT_EQ(second, store.pool + 1);
    EXPECT_EQ(sampleAt(sampler.store, 511, 383), second);
    EXPECT_EQ(sampleAt(sampler.store, 10, 20), store.pool);
    EXPECT_EQ(sampleAt(sampler.store, 11, 20), nullptr);
    EXPECT_EQ(vertexOf(sampler.store, sampleAt(sampler.store, 10, 20)), 0u);
    EXPECT_EQ(vertexOf(sampler.store, second), 1u);
    EXPECT_EQ(vertexPixel(0), (Pixel{10, 20}));
    EXPECT_EQ(vertexPixel(1), (Pixel{511, 383}));
    EXPECT_EQ(vertexColour(0).z, 2.5f);
    EXPECT_EQ(vertexColour(1).x, -1.0f);
    EXPECT_EQ(vertexColour(1).y, 4.0f);
    EXPECT_EQ(setMapEntries(), 2);
}

TEST_F(SamplingStore, QuadsTakeTheirCornersVertexNumbersInTheOrderGiven)
{
    commitAt(0, 0, Vec3{}, 1);
    commitAt(4, 0, Vec3{}, 1);
    commitAt(0, 4, Vec3{}, 1);
    commitAt(4, 4, Vec3{}, 1);
    emitQuad(*worker, sampleAt(sampler.store, 0, 0), sampleAt(sampler.store, 4, 0), sampleAt(sampler.store, 4, 4), sampleAt(sampler.store, 0, 4));
    emitQuad(*worker, sampleAt(sampler.store, 4, 4), sampleAt(sampler.store, 0, 0), sampleAt(sampler.store, 0, 4), sampleAt(sampler.store, 4, 0));
    endSampling(*worker);
    ASSERT_EQ(sampler.store.quadIndexCount, 8);
    const uint32_t expected[8] = {0, 1, 3, 2, 3, 0, 2, 1};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(sampler.store.quadIndices[i], expected[i]) << "index " << i;
    const Mesh mesh = frameMesh(sampler);
    EXPECT_EQ(mesh.quadIndexCount, 8);
    EXPECT_EQ(mesh.quadIndices, sampler.store.quadIndices);
    EXPECT_EQ(mesh.positions, sampler.store.vertexPositions);
    EXPECT_EQ(mesh.colours, sampler.store.vertexColours);
}

// A new frame leaves every entry of the last one behind at once, and its slots start again.
TEST_F(SamplingStore, NewFrameEmptiesTheMap)
{
    commitAt(1, 1, Vec3{}, 1);
    commitAt(7, 2, Vec3{}, 1);
    commitAt(511, 383, Vec3{}, 1);
    endSampling(*worker);
    EXPECT_EQ(setMapEntries(), 3);

    worker = &beginSampling(sampler, scene, view);
    EXPECT_EQ(sampleAt(sampler.store, 1, 1), nullptr);
    EXPECT_EQ(sampleAt(sampler.store, 7, 2), nullptr);
    EXPECT_EQ(sampleAt(sampler.store, 511, 383), nullptr);
    EXPECT_EQ(setMapEntries(), 0);
    EXPECT_EQ(sampler.store.samplesUsed, 0);
    EXPECT_EQ(sampler.store.slotsUsed, 0);
    EXPECT_EQ(sampler.store.quadIndexCount, 0);
    EXPECT_EQ(takeSample(*worker), sampler.store.pool);
}

// The frame number wraps after 2^32 frames: entries made 2^32 frames ago must not come back
// as this frame's.
TEST_F(SamplingStore, FrameNumberWrapEmptiesTheMapForReal)
{
    endSampling(*worker);
    const uint32_t longAgo = 1;
    sampler.store.pixelEntry[pixelIndex(sampleStoreOf(sampler), 5, 5)] = static_cast<uint64_t>(longAgo) << 32;
    sampler.store.frame = 0xFFFFFFFFu;
    worker = &beginSampling(sampler, scene, view);  // the number comes round past 0
    EXPECT_EQ(sampler.store.frame, longAgo);
    EXPECT_EQ(sampleAt(sampler.store, 5, 5), nullptr);
    EXPECT_EQ(setMapEntries(), 0);
    commitAt(5, 5, Vec3{}, 1);
    EXPECT_EQ(sampleAt(sampler.store, 5, 5), sampler.store.pool);
}

// A whole frame through the sampler on a small stand-in scene.
class SamplingStoreAcrossFrames : public ::testing::Test {
protected:
    PixelPatch backdrop;
    PixelPatch stripes;
    PrimaryRayLog log;

    Camera view = {};
    int gridStep = 0;
    RayCounters counts;

    void SetUp() override
    {
        ASSERT_TRUE(allocateSampleStore(sampler, storeCapacity));
        backdrop.covers = [](int, int) { return true; };
        backdrop.distance = 2.0f;
        // Diagonal stripes make most cells subdivide.
        stripes.covers = [](int column, int row) { return (column + 3 * row) % 23 < 9; };
        useObjects({&backdrop, &stripes, &log});
        scene.lightCount = 0;
    }

    void frameAt(int resolution, int step)
    {
        view = orbitView(0, gridSizes[resolution].width, gridSizes[resolution].height);
        gridStep = step;
        traceFrame(sampler, scene, view, gridStep, counts);
    }
};

TEST_F(SamplingStoreAcrossFrames, EveryMapEntryIsEmptyWhenTracingBeginsAfterAResolutionChange)
{
    const int sequence[][2] = {{5, 2}, {0, 2}, {5, 32}, {0, 4}, {5, 2}, {3, 8}, {0, 2}, {5, 2}};
    for (const auto& frame : sequence) {
        frameAt(frame[0], frame[1]);
        SCOPED_TRACE(::testing::Message() << view.traceWidth << "x" << view.traceHeight
                                          << " grid " << gridStep);
        EXPECT_EQ(log.mapEntriesAtStart, 0);
        EXPECT_EQ(log.countersAtStart, 0);
        EXPECT_GT(sampler.store.samplesUsed, 0);
        EXPECT_EQ(setMapEntries(), sampler.store.samplesUsed);
    }
    beginSampling(sampler, scene, view);
    EXPECT_EQ(setMapEntries(), 0);
}

TEST_F(SamplingStoreAcrossFrames, FullySubdividedLargestFrameStaysWithinCapacity)
{
    // Alternating grid points make every cell split down to single pixels.
    stripes.covers = [](int column, int row) { return (column / 2 + row / 2) % 2 == 1; };
    frameAt(5, 2);
    const int lastColumn = 1022, lastRow = 766;
    const SampleStore& store = sampler.store;
    EXPECT_EQ(store.samplesUsed, (lastColumn + 1) * (lastRow + 1));
    EXPECT_EQ(store.quadIndexCount, 4 * lastColumn * lastRow);
    EXPECT_LE(store.samplesUsed, storeCapacity);
    EXPECT_LE(store.quadIndexCount, 4 * storeCapacity);
    // Every edge's ends differ: nothing interpolated.
    EXPECT_EQ(counts.primaryRays, store.samplesUsed);
    for (const std::string& fault : storeFaults(view, gridStep, log.pixels, counts.primaryRays))
        ADD_FAILURE() << fault;
    beginSampling(sampler, scene, view);
    EXPECT_EQ(setMapEntries(), 0);
}

#if !defined(__SANITIZE_ADDRESS__)
// In a process of its own with too little address space for the arrays: the store stays
// empty, and a frame then neither traces nor crashes.
void allocateWithoutMemory()
{
    limitAddressSpaceToCurrentAnd(8 << 20);
    if (allocateSampleStore(sampler, storeCapacity))
        std::exit(5);
    const SampleStore& store = sampler.store;
    if (store.pool || store.pixelEntry || store.vertexPositions || store.vertexColours ||
        store.traced || store.quadIndices || store.capacity != 0)
        std::exit(6);
    RayCounters counts;
    counts.primaryRays = 77;
    traceFrame(sampler, scene, orbitView(0, 512, 384), 4, counts);
    std::exit(counts.primaryRays == 0 && frameMesh(sampler).quadIndexCount == 0 ? 0 : 7);
}

TEST(SamplingStoreAllocation, FailureLeavesTheStoreEmptyAndFramesDoNothing)
{
    // A fresh process, so that no earlier test has allocated the store.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(allocateWithoutMemory(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
