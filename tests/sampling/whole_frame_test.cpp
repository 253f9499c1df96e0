// whole_frame_test.cpp -- whole frames of a plane, boxes and spheres at every resolution and grid step
#include <gtest/gtest.h>

#include <cmath>

#include "sampling/sampling.h"
#include "tests/sampling/sampling_fixtures.h"
#include "tests/support/allocations.h"

namespace {

const int gridSteps[] = {2, 4, 8, 16, 32};

bool sameSample(const Sample& a, const Sample& b)
{
    return a.signature == b.signature && a.colour.x == b.colour.x && a.colour.y == b.colour.y &&
           a.colour.z == b.colour.z;
}

// A plane, boxes that stand in it and overlap each other, a reflective sphere and box, and
// spheres placed so that the orbiting camera sees them near the sides of the view, close
// up, and at times behind the eye.
class SamplingSceneFrames : public ::testing::Test {
protected:
    Plane ground;
    Box boxes[5];
    Sphere spheres[7];
    PrimaryRayLog log;
    Camera view = {};
    int gridStep = 0;
    RayCounters counts;

    void SetUp() override
    {
        ASSERT_TRUE(allocateSampleStore(sampler, storeCapacity));
        ground.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
        ground.colour = Vec3{0.2f, 0.2f, 0.5f};

        const Vec3 boxGeometry[5][2] = {
            {{0.0f, 0.1f, 0.0f}, {2.0f, 0.3f, 2.0f}},      // slab sunk into the plane
            {{0.75f, 0.55f, 0.75f}, {0.7f, 0.7f, 0.7f}},   // reaches below the plane
            {{-0.75f, 1.2f, 0.75f}, {0.6f, 0.6f, 0.6f}},   // overlaps the one before
            {{-2.0f, 1.4f, -2.0f}, {0.25f, 2.0f, 0.25f}},  // pillar
            {{3.0f, 0.5f, -3.5f}, {1.0f, 0.5f, 0.4f}},
        };
        for (int k = 0; k < 5; k++) {
            boxes[k].setBox(boxGeometry[k][0], boxGeometry[k][1]);
            boxes[k].colour = Vec3{1.0f, 1.0f, 1.0f};
        }
        boxes[1].reflectivity = 0.5f;
        boxes[1].surfaceWeight = 0.5f;

        const float sphereGeometry[7][4] = {
            {0.0f, 1.6f, 0.0f, 1.0f},    // central, reflective
            {5.5f, 2.0f, 3.5f, 0.9f},    // near the orbit: close up, at the sides, behind
            {-4.5f, 1.0f, 4.0f, 1.2f},
            {3.5f, 0.5f, -5.5f, 0.5f},
            {-6.0f, 3.5f, -2.0f, 0.8f},  // near the orbit on the other side
            {1.5f, 4.5f, 5.0f, 0.6f},
            {-8.5f, 2.5f, 3.0f, 0.8f},   // outside the orbit: behind the eye, or beside it
        };
        for (int k = 0; k < 7; k++) {
            const float* g = sphereGeometry[k];
            spheres[k].setSphere(Vec3{g[0], g[1], g[2]}, g[3]);
            spheres[k].colour = Vec3{0.3f + 0.1f * k, 0.9f - 0.12f * k, 0.5f};
        }
        spheres[0].reflectivity = 0.5f;
        spheres[0].surfaceWeight = 0.5f;

        useObjects({&ground, &boxes[0], &spheres[0], &spheres[1], &boxes[1], &boxes[2],
                    &spheres[2], &boxes[3], &spheres[3], &spheres[4], &boxes[4], &spheres[5],
                    &spheres[6], &log});
        scene.lights[0] = Light{Vec3{9.0f, 9.0f, -5.0f}, Vec3{0.6f, 0.8f, 0.6f}};
        scene.lights[1] = Light{Vec3{-9.0f, 9.0f, 9.0f}, Vec3{0.9f, 0.7f, 0.7f}};
        scene.lightCount = 2;
    }

    void frameAt(int resolution, int step, uint32_t tick)
    {
        view = orbitView(tick, gridSizes[resolution].width, gridSizes[resolution].height);
        gridStep = step;
        log.recording = true;
        traceFrame(sampler, scene, view, gridStep, counts);
        log.recording = false;
    }

    // Every primary ray of the frame gave what a fresh ray through its pixel gives. The
    // shadow caches stay as the frame left them: a cache decides which object answers a
    // shadow ray first, not whether the point is in shadow, so the results must be equal.
    void expectTracedSamplesReproduce()
    {
        int mismatches = 0;
        for (const Pixel& p : log.pixels) {
            const Sample fresh = tracePrimary(view, p.column, p.row);
            const Sample* stored = sampleAt(sampler.store, p.column, p.row);
            if (stored && sameSample(*stored, fresh))
                continue;
            if (++mismatches <= 5)
                ADD_FAILURE() << "traced Sample at (" << p.column << ", " << p.row
                              << ") differs from a fresh primary ray";
        }
        EXPECT_EQ(mismatches, 0);
    }

    // Traces every pixel of the frame in row order, from empty shadow caches.
    void traceEveryPixel(std::vector<Sample>& out, int rowStep)
    {
        forgetShadowCaches(sampler);
        out.clear();
        for (int row = 0; row < view.traceHeight; row += rowStep)
            for (int column = 0; column < view.traceWidth; column++)
                out.push_back(tracePrimary(view, column, row));
    }

    // The picture with each object's screen rectangle honoured equals the picture with every
    // object tested at every pixel. Both runs start from empty caches and visit the pixels
    // in one order, so their shadow caches evolve alike wherever their hits agree.
    void expectCullingInvisible(int rowStep)
    {
        std::vector<Sample> culled, unculled;
        traceEveryPixel(culled, rowStep);
        for (uint32_t i = 0; i < scene.objectCount; i++)
            scene.objects[i]->coversAll = true;
        traceEveryPixel(unculled, rowStep);
        int mismatches = 0;
        size_t k = 0;
        for (int row = 0; row < view.traceHeight; row += rowStep)
            for (int column = 0; column < view.traceWidth; column++, k++) {
                if (sameSample(culled[k], unculled[k]))
                    continue;
                if (++mismatches <= 5)
                    ADD_FAILURE() << "culling changes pixel (" << column << ", " << row
                                  << "): signature " << culled[k].signature << " instead of "
                                  << unculled[k].signature;
            }
        EXPECT_EQ(mismatches, 0);
    }
};

// Camera ticks vary with the resolution and grid step so that the frames see the scene from
// many places on the orbit, including its lowest point (9425 ms).
uint32_t tickFor(int resolution, int stepIndex, int round)
{
    const uint32_t ticks[] = {0, 9425, 2300, 13700, 5100, 16900, 7700, 11300, 3900, 18100};
    return ticks[(resolution * 5 + stepIndex * 3 + round * 7) % 10] + 37u * resolution;
}

TEST_F(SamplingSceneFrames, TracedSamplesAndTheStoreAreConsistentAtEveryResolutionAndGridStep)
{
    for (int resolution = 0; resolution < gridSizeCount; resolution++)
        for (int s = 0; s < 5; s++)
            for (int round = 0; round < 2; round++) {
                const uint32_t tick = tickFor(resolution, s, round);
                frameAt(resolution, gridSteps[s], tick);
                SCOPED_TRACE(::testing::Message() << view.traceWidth << "x" << view.traceHeight
                                                  << " grid " << gridStep << " tick " << tick);
                EXPECT_EQ(log.mapEntriesAtStart, 0);
                EXPECT_EQ(log.countersAtStart, 0);
                for (const std::string& fault : storeFaults(view, gridStep, log.pixels, counts.primaryRays))
                    ADD_FAILURE() << fault;
                expectTracedSamplesReproduce();
                // Finer grids see more: the frame has more than its grid points.
                if (gridSteps[s] >= 8) {
                    EXPECT_GT(sampler.store.samplesUsed, static_cast<int>(log.pixels.size()) / 2);
                }
            }
    beginSampling(sampler, scene, view);
    EXPECT_EQ(setMapEntries(), 0);
}

// Sizes off the table follow the same rules: a display's sizes, a side just off the table's,
// one side at its least and the other at its most. Where a side is no longer than the grid
// step there is one grid point across it and no cell: the grid points are sampled and no
// quad is made.
TEST_F(SamplingSceneFrames, SizesOffTheTableFollowTheSameRules)
{
    struct SizeCase {
        int width, height, gridStep;
        uint32_t tick;
    };
    const SizeCase cases[] = {
        {1920, 1080, 4, 9425}, {1366, 768, 2, 2300}, {1366, 768, 32, 16900},
        {802, 602, 16, 5100},  {2, 4096, 1, 13700},  {4096, 2, 1, 7700},
        {4096, 2, 4, 0},       {2, 4096, 8, 11300},
    };
    ASSERT_TRUE(allocateSampleStore(sampler, 1920 * 1080));
    for (const SizeCase& c : cases) {
        view = orbitView(c.tick, c.width, c.height);
        gridStep = c.gridStep;
        log.recording = true;
        traceFrame(sampler, scene, view, gridStep, counts);
        log.recording = false;
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " grid " << gridStep
                                          << " tick " << c.tick);
        EXPECT_EQ(log.mapEntriesAtStart, 0);
        expectTracedSamplesReproduce();
        if (c.width > gridStep && c.height > gridStep) {
            for (const std::string& fault : storeFaults(view, gridStep, log.pixels, counts.primaryRays))
                ADD_FAILURE() << fault;
            EXPECT_GT(sampler.store.quadIndexCount, 0);
        } else {
            const int points = ((c.width + gridStep - 1) / gridStep) *
                               ((c.height + gridStep - 1) / gridStep);
            EXPECT_EQ(sampler.store.samplesUsed, points);
            EXPECT_EQ(counts.primaryRays, points);
            EXPECT_EQ(sampler.store.quadIndexCount, 0);
        }
    }
    // Every eighth row of the largest, every row of the narrow ones.
    for (const SizeCase& c : {cases[0], cases[4], cases[5]}) {
        view = orbitView(c.tick + 700u, c.width, c.height);
        for (uint32_t i = 0; i < scene.objectCount; i++)
            scene.objects[i]->prepareFrame(view);
        SCOPED_TRACE(::testing::Message() << "culling at " << c.width << "x" << c.height);
        expectCullingInvisible(c.width == 1920 ? 8 : 1);
    }
}

TEST_F(SamplingSceneFrames, ResetAfterTheLargestFrameEmptiesTheMap)
{
    frameAt(5, 2, 4321);
    EXPECT_GT(setMapEntries(), 100000);
    beginSampling(sampler, scene, view);
    EXPECT_EQ(setMapEntries(), 0);
    frameAt(0, 32, 4321);
    EXPECT_EQ(log.mapEntriesAtStart, 0);
}

// The fixture really puts spheres near the sides of the view and behind the eye.
TEST_F(SamplingSceneFrames, FixtureShowsSpheresNearTheSidesOfTheView)
{
    bool nearSide = false, behind = false;
    for (uint32_t tick = 0; tick < 18850; tick += 150) {
        view = orbitView(tick, 1024, 768);
        for (Sphere& sphere : spheres) {
            const Vec3 v = viewSpace(view, sphere.centre);
            if (v.z <= 0.0f) {
                behind = true;
                continue;
            }
            const float column = projectColumn(view, v);
            if ((column > 0.0f && column < 150.0f) || (column > 874.0f && column < 1024.0f))
                nearSide = true;
        }
    }
    EXPECT_TRUE(nearSide);
    EXPECT_TRUE(behind);
}

TEST_F(SamplingSceneFrames, CullingNeverChangesThePicture)
{
    for (int resolution = 0; resolution < gridSizeCount; resolution++)
        for (int round = 0; round < 2; round++) {
            const uint32_t tick = tickFor(resolution, 1, round) + 700u * round;
            view = orbitView(tick, gridSizes[resolution].width, gridSizes[resolution].height);
            for (uint32_t i = 0; i < scene.objectCount; i++)
                scene.objects[i]->prepareFrame(view);
            SCOPED_TRACE(::testing::Message() << view.traceWidth << "x" << view.traceHeight
                                              << " tick " << tick);
            // Every pixel once at each resolution; every third row the second time at the
            // two largest, for time.
            expectCullingInvisible(round == 1 && resolution >= 4 ? 3 : 1);
        }
}

}  // namespace

namespace {

// Every frame the store holds, at every grid step, on one thread or several, allocates
// nothing once the store and the threads are made: not even the first frame of a size or a
// step.
TEST_F(SamplingSceneFrames, FramesAllocateNothingAtAnySizeOrStep)
{
    const int steps[] = {1, 2, 4, 8, 16, 32};
    log.recording = false;
    for (int threads : {1, 4}) {
        ASSERT_TRUE(startSamplingThreads(threads));
        for (int resolution = gridSizeCount - 1; resolution >= 0; resolution--)
            for (int step : steps) {
                view = orbitView(9425, gridSizes[resolution].width, gridSizes[resolution].height);
                const long before = allocationCount();
                traceFrame(sampler, scene, view, step, counts);
                EXPECT_EQ(allocationCount(), before)
                    << threads << " threads, " << view.traceWidth << "x" << view.traceHeight
                    << " grid " << step;
            }
        view = orbitView(9425, 2048, 384);
        const long before = allocationCount();
        traceFrame(sampler, scene, view, 1, counts);
        EXPECT_EQ(allocationCount(), before) << threads << " threads, wider than a run";
    }
    stopSamplingThreads();
}

// A frame wider than a run of cells, which one thread examines run by run: the store as the
// rules make it, and the same Samples at the same pixels as on several threads.
TEST_F(SamplingSceneFrames, FramesWiderThanARunSampleAsOnSeveralThreads)
{
    for (int step : {2, 8}) {
        SCOPED_TRACE(::testing::Message() << "grid " << step);
        std::vector<Sample> alone, shared;
        for (int threads : {1, 4}) {
            ASSERT_TRUE(startSamplingThreads(threads));
            view = orbitView(13700, 2048, 384);
            gridStep = step;
            // The log records the rays of one thread only.
            log.recording = threads == 1;
            traceFrame(sampler, scene, view, gridStep, counts);
            log.recording = false;
            if (threads == 1)
                for (const std::string& fault :
                     storeFaults(view, gridStep, log.pixels, counts.primaryRays))
                    ADD_FAILURE() << fault;
            std::vector<Sample>& samples = threads == 1 ? alone : shared;
            for (int row = 0; row < view.traceHeight; row++)
                for (int column = 0; column < view.traceWidth; column++) {
                    const Sample* s = sampleAt(sampler.store, column, row);
                    samples.push_back(s ? *s : Sample{0xffffffffu, Vec3{-1.0f, -1.0f, -1.0f}});
                }
        }
        ASSERT_EQ(alone.size(), shared.size());
        int differing = 0;
        for (size_t k = 0; k < alone.size(); k++)
            differing += sameSample(alone[k], shared[k]) ? 0 : 1;
        EXPECT_EQ(differing, 0);
    }
    stopSamplingThreads();
}

// Frames the store cannot hold sample nothing, as without a store.
TEST_F(SamplingSceneFrames, FramesBeyondTheStoreSampleNothing)
{
    const struct {
        int width, height, step;
    } beyond[] = {{1024, 770, 4}, {4098, 100, 4}, {512, 384, 64}, {512, 384, 0}};
    for (const auto& b : beyond) {
        view = orbitView(0, b.width, b.height);
        counts.primaryRays = 7;
        traceFrame(sampler, scene, view, b.step, counts);
        EXPECT_EQ(counts.primaryRays, 0) << b.width << "x" << b.height << " grid " << b.step;
    }
}

}  // namespace
