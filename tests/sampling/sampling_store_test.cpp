// sampling_store_test.cpp -- the sample store: allocation, commit, quads and the per-frame reset
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "frame/camera.h"
#include "frame/settings.h"
#include "sampling/sampling.h"
#include "sampling_fixtures.h"

namespace {

class SamplingStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allocateSampleStore());
        selectResolution(2);
        gridStep = 4;
    }
};

void commitAt(int column, int row, Vec3 colour, uint32_t signature)
{
    Sample* sample = takeSample();
    sample->signature = signature;
    sample->colour = colour;
    commitSample(column, row, sample);
}

TEST_F(SamplingStore, AllocatingAgainReusesTheArraysAndEmptiesThem)
{
    Sample* pool = samplePool;
    Sample** map = pixelSample;
    int32_t* touched = touchedPixels;
    int32_t* vertices = pixelVertex;
    int32_t* positions = vertexPositions;
    float* colours = vertexColours;
    uint32_t* quads = quadIndices;

    commitAt(3, 5, Vec3{1.0f, 2.0f, 3.0f}, 7);
    commitAt(4, 5, Vec3{1.0f, 2.0f, 3.0f}, 7);
    emitQuad(pixelIndex(3, 5), pixelIndex(4, 5), pixelIndex(4, 5), pixelIndex(3, 5));
    // An entry set behind the store's back must go too: a new rendering context starts
    // from an empty map whatever the last frame left.
    pixelSample[sampleCapacity - 1] = samplePool;

    ASSERT_TRUE(allocateSampleStore());
    EXPECT_EQ(samplePool, pool);
    EXPECT_EQ(pixelSample, map);
    EXPECT_EQ(touchedPixels, touched);
    EXPECT_EQ(pixelVertex, vertices);
    EXPECT_EQ(vertexPositions, positions);
    EXPECT_EQ(vertexColours, colours);
    EXPECT_EQ(quadIndices, quads);
    EXPECT_EQ(samplesUsed, 0);
    EXPECT_EQ(touchedCount, 0);
    EXPECT_EQ(vertexCount, 0);
    EXPECT_EQ(quadIndexCount, 0);
    EXPECT_EQ(setMapEntries(), 0);
}

TEST_F(SamplingStore, CommitEntersVertexMapEntryAndTouchedPixelInOrder)
{
    commitAt(10, 20, Vec3{0.25f, 0.5f, 2.5f}, 3);
    Sample* second = takeSample();
    second->signature = 9;
    second->colour = Vec3{-1.0f, 4.0f, 0.0f};
    commitSample(511, 383, second);
    // The vertex keeps the colour it was committed with.
    second->colour = Vec3{9.0f, 9.0f, 9.0f};

    EXPECT_EQ(samplesUsed, 2);
    EXPECT_EQ(touchedCount, 2);
    EXPECT_EQ(vertexCount, 2);
    EXPECT_EQ(second, samplePool + 1);
    EXPECT_EQ(sampleAt(511, 383), second);
    EXPECT_EQ(sampleAt(10, 20), samplePool);
    EXPECT_EQ(sampleAt(11, 20), nullptr);
    EXPECT_EQ(touchedPixels[0], 10 + 20 * 512);
    EXPECT_EQ(touchedPixels[1], 511 + 383 * 512);
    EXPECT_EQ(pixelVertex[10 + 20 * 512], 0);
    EXPECT_EQ(pixelVertex[511 + 383 * 512], 1);
    EXPECT_EQ(vertexPixel(1), (Pixel{511, 383}));
    EXPECT_EQ(vertexColour(0).z, 2.5f);
    EXPECT_EQ(vertexColour(1).x, -1.0f);
    EXPECT_EQ(vertexColour(1).y, 4.0f);
}

TEST_F(SamplingStore, EmitQuadAppendsTheCornersVertexNumbersInTheOrderGiven)
{
    commitAt(0, 0, Vec3{}, 1);
    commitAt(4, 0, Vec3{}, 1);
    commitAt(0, 4, Vec3{}, 1);
    commitAt(4, 4, Vec3{}, 1);
    emitQuad(pixelIndex(0, 0), pixelIndex(4, 0), pixelIndex(4, 4), pixelIndex(0, 4));
    emitQuad(pixelIndex(4, 4), pixelIndex(0, 0), pixelIndex(0, 4), pixelIndex(4, 0));
    ASSERT_EQ(quadIndexCount, 8);
    const uint32_t expected[8] = {0, 1, 3, 2, 3, 0, 2, 1};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(quadIndices[i], expected[i]) << "index " << i;
}

TEST_F(SamplingStore, ResetClearsExactlyTheTouchedEntries)
{
    resetSampleStore();  // the first reset after an allocation finds nothing to clear
    EXPECT_EQ(setMapEntries(), 0);

    commitAt(1, 1, Vec3{}, 1);
    commitAt(7, 2, Vec3{}, 1);
    commitAt(511, 383, Vec3{}, 1);
    emitQuad(pixelIndex(1, 1), pixelIndex(7, 2), pixelIndex(511, 383), pixelIndex(1, 1));
    // Not entered through the store: a reset proportional to the frame's samples leaves it.
    Sample* stray = samplePool + 100;
    pixelSample[pixelIndex(300, 300)] = stray;

    resetSampleStore();
    EXPECT_EQ(sampleAt(1, 1), nullptr);
    EXPECT_EQ(sampleAt(7, 2), nullptr);
    EXPECT_EQ(sampleAt(511, 383), nullptr);
    EXPECT_EQ(sampleAt(300, 300), stray);
    EXPECT_EQ(setMapEntries(), 1);
    EXPECT_EQ(samplesUsed, 0);
    EXPECT_EQ(touchedCount, 0);
    EXPECT_EQ(vertexCount, 0);
    EXPECT_EQ(quadIndexCount, 0);
    // Last frame's vertex number stays behind; the map says the pixel is unsampled.
    EXPECT_EQ(pixelVertex[pixelIndex(7, 2)], 1);
    pixelSample[pixelIndex(300, 300)] = nullptr;

    EXPECT_EQ(takeSample(), samplePool);
}

// A whole frame through the sampler on a small stand-in scene.
class SamplingStoreAcrossFrames : public ::testing::Test {
protected:
    PixelPatch backdrop;
    PixelPatch stripes;
    PrimaryRayLog log;

    void SetUp() override
    {
        ASSERT_TRUE(allocateSampleStore());
        backdrop.covers = [](int, int) { return true; };
        backdrop.distance = 2.0f;
        // Diagonal stripes make most cells subdivide.
        stripes.covers = [](int column, int row) { return (column + 3 * row) % 23 < 9; };
        useObjects({&backdrop, &stripes, &log});
        lightCount = 0;
        updateCamera(0);
    }

    void frameAt(int resolution, int step)
    {
        selectResolution(resolution);
        gridStep = step;
        updateCamera(0);
        traceFrame();
    }
};

TEST_F(SamplingStoreAcrossFrames, EveryMapEntryIsEmptyWhenTracingBeginsAfterAResolutionChange)
{
    const int sequence[][2] = {{5, 2}, {0, 2}, {5, 32}, {0, 4}, {5, 2}, {3, 8}, {0, 2}, {5, 2}};
    for (const auto& frame : sequence) {
        frameAt(frame[0], frame[1]);
        SCOPED_TRACE(::testing::Message() << traceWidth << "x" << traceHeight << " grid "
                                          << gridStep);
        EXPECT_EQ(log.mapEntriesAtStart, 0);
        EXPECT_EQ(log.countersAtStart, 0);
        EXPECT_GT(samplesUsed, 0);
        EXPECT_EQ(setMapEntries(), touchedCount);
    }
    resetSampleStore();
    EXPECT_EQ(setMapEntries(), 0);
}

TEST_F(SamplingStoreAcrossFrames, FullySubdividedLargestFrameStaysWithinCapacity)
{
    // Alternating grid points make every cell split down to single pixels.
    stripes.covers = [](int column, int row) { return (column / 2 + row / 2) % 2 == 1; };
    frameAt(5, 2);
    const int lastColumn = 1022, lastRow = 766;
    EXPECT_EQ(samplesUsed, (lastColumn + 1) * (lastRow + 1));
    EXPECT_EQ(quadIndexCount, 4 * lastColumn * lastRow);
    EXPECT_LE(samplesUsed, sampleCapacity);
    EXPECT_LE(quadIndexCount, 4 * sampleCapacity);
    EXPECT_EQ(primaryRays, samplesUsed);  // every edge's ends differ: nothing interpolated
    for (const std::string& fault : storeFaults(log.pixels))
        ADD_FAILURE() << fault;
    resetSampleStore();
    EXPECT_EQ(setMapEntries(), 0);
}

#if !defined(__SANITIZE_ADDRESS__)
// In a process of its own with too little address space for the arrays: the store stays
// empty, and a frame then neither traces nor crashes.
void allocateWithoutMemory()
{
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
        std::exit(3);
    std::fclose(statm);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + (8 << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::exit(4);
    if (allocateSampleStore())
        std::exit(5);
    if (samplePool || pixelSample || touchedPixels || pixelVertex || vertexPositions ||
        vertexColours || quadIndices)
        std::exit(6);
    primaryRays = 77;
    traceFrame();
    drawMesh();
    std::exit(primaryRays == 77 && quadIndexCount == 0 ? 0 : 7);
}

TEST(SamplingStoreAllocation, FailureLeavesTheStoreEmptyAndFramesDoNothing)
{
    // A fresh process, so that no earlier test has allocated the store.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(allocateWithoutMemory(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
