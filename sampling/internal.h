// internal.h -- what the sampler's own files and its tests share: the sampler's record, a
// thread's part of a frame, the per-sample steps, and the frame's steps around the passes
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "sampling/sampling.h"

// Quads a thread collects before it appends them to the store in one go.
constexpr int quadBatchSize = 1024;
// Slots a thread takes from the store at a time when several sample.
constexpr int slotRunSize = 256;

// Trace pixels across one run of cells of pass 2: a whole row of cells at every trace size of
// the table, so that each level of a run traces as many rays together as there are (narrower
// runs, balanced more finely, measured slower at every thread count up to 15).
constexpr int runWidth = 1024;
// The cells of a run at the grid step.
inline int runCellsFor(int gridStep)
{
    return runWidth / gridStep > 0 ? runWidth / gridStep : 1;
}

// What the threads sampling a frame share beside the store, all sized with it: where the next
// run of slots and the next batch of quads go, the signatures of the grid points side by
// side, the objects packed for the tracer, and which rows of grid points and runs of cells are
// done. Written by the frame's threads while it is sampled (traceFrame); sized by
// allocateSampleStore.
struct FrameShare {
    std::atomic<int> freeSlot{0};
    std::atomic<int> freeQuadIndex{0};
    // By grid point, row after row (pass 1, at grid steps from 2 on); gridSignatureRow entries
    // a row. Room for the grid points of grid step 2 over the store's capacity.
    std::unique_ptr<uint32_t[]> gridSignatures;
    int gridSignatureRow = 0;
    // Made once, with the store: read by every sampling thread.
    struct PackedRelease {
        void operator()(PackedScene* packed) const { deletePackedScene(packed); }
    };
    std::unique_ptr<PackedScene, PackedRelease> packed;
    // By row of grid points, and by run of cells: the number of the work that last finished
    // it (workers.cpp).
    std::unique_ptr<std::atomic<uint32_t>[]> rowDone;
    std::unique_ptr<std::atomic<uint32_t>[]> runDone;
};

// The largest trace side and grid step whose frames the sampler's arrays hold; a frame beyond
// them samples nothing, as one beyond the store's capacity.
constexpr int maxSampledSide = 4096;
constexpr int maxSampledGridStep = 32;

// A thread's plan of a run of cells (grid.cpp), sized for the largest run when its worker is
// made.
struct Plan;
struct PlanRelease {
    void operator()(Plan* plan) const;
};
// A plan with room for the largest run, or null when memory could not be had.
Plan* newPlan();

// One thread's part of sampling a frame: the store it fills and what its threads share, the
// frame's view, whose eye every primary ray starts from, the tracing state it counts into and
// keeps its shadow caches in from frame to frame, the run of slots it fills, its batch of
// quads and its plan of a run. Each on cache lines of its own, since its thread writes it for
// every ray.
struct alignas(64) SamplingWorker {
    SampleStore* store = nullptr;
    FrameShare* share = nullptr;
    const Camera* view = nullptr;
    TraceState tracing;
    int nextSlot = 0;    // the next slot it fills ...
    int slotEnd = 0;     // ... up to this one
    bool alone = false;  // the only thread of the frame: slots and quads go straight to the store
    int samplesMade = 0;
    uint32_t* quads = nullptr;  // its batch, or the store's own quads when alone
    int quadCount = 0;          // entries written there
    int quadRoom = 0;
    uint32_t* quadBatch = nullptr;  // its own batch, made with the sampling threads
    std::unique_ptr<Plan, PlanRelease> plan;  // made with the store or the sampling threads
};

struct Sampler {
    // The frame's Samples, vertices and quads: the arrays allocated by allocateSampleStore
    // (each set-up of a rendering context); emptied and filled by traceFrame's passes on the
    // sampling threads; read by the drawing (frameMesh) and the tools (sampleStoreOf).
    SampleStore store;
    // What the threads share while they sample the store's frame: sized with the store.
    FrameShare share;
    // The calling thread's part of each frame, with the tracing state it keeps from frame to
    // frame (its shadow caches; the packed scene and the counts of the last frame): written by
    // traceFrame on the calling thread (beginSampling for the tests); the caches forgotten by
    // forgetShadowCaches whenever the scene is set up anew.
    SamplingWorker callingWorker;
};

// ---- The store ----

// The Sample at a pixel in this frame, or null. Defined here, with the other per-sample
// steps, so that the sampler's passes compile them in place.
inline Sample* sampleAt(const SampleStore& store, int column, int row)
{
    const uint64_t entry = store.pixelEntry[pixelIndex(store, column, row)];
    if (static_cast<uint32_t>(entry >> 32) != store.frame)
        return nullptr;
    return &store.pool[static_cast<uint32_t>(entry)];
}

// The slot, and so the vertex number, of a Sample of the pool.
inline uint32_t vertexOf(const SampleStore& store, const Sample* sample)
{
    return static_cast<uint32_t>(sample - store.pool);
}

// A new frame of traceWidth columns in the store; the pixel map is empty again, and no slots
// or quads are handed out.
void resetSampleStore(SampleStore& store, FrameShare& share, int traceWidth);

// ---- A thread's part of a frame ----

// Starts a frame of the scene from the view in the sampler's store, to be sampled by the
// calling thread alone, and returns its state: traceGridPoint and subdivideCell then fill the
// store, and endSampling completes it. traceFrame does all of this itself.
SamplingWorker& beginSampling(Sampler& sampler, const Scene& scene, const Camera& view);
void endSampling(SamplingWorker& worker);

// A worker's frame starts with no slots, no quads and its counts at zero; alone, the store's
// arrays are its own. At its end the worker hands its quads over and leaves the rest of its
// run of slots marked empty.
void beginWorkerFrame(SamplingWorker& worker, SampleStore& store, FrameShare& share,
                      const Scene& scene, const Camera& view, bool alone);
void endWorkerFrame(SamplingWorker& worker);
// The store's counts once every worker of the frame has ended: the Samples they made, and
// the slots and quads of the one worker that sampled alone, or of all that shared the store.
void completeStore(SampleStore& store, const FrameShare& share, int samplesMade,
                   const SamplingWorker* alone);

// A worker's slots come in runs it takes from the store, and its quads in a batch it hands
// over when full; sampling alone, both are the store's own arrays (store.cpp).
void takeSlotRun(SamplingWorker& worker);
void handOverQuads(SamplingWorker& worker);
// count slots in a row, apart from the worker's run (sampling alone, the next ones): the
// first of them.
int takeSlots(SamplingWorker& worker, int count);

// The per-sample steps, defined here so that the sampler's passes compile them in place.
// The next slot of the worker's run, for a pixel that has no Sample yet, and its Sample.
inline uint32_t takeSlot(SamplingWorker& worker)
{
    if (worker.nextSlot == worker.slotEnd)
        takeSlotRun(worker);
    return static_cast<uint32_t>(worker.nextSlot++);
}
inline Sample* takeSample(SamplingWorker& worker)
{
    const uint32_t slot = takeSlot(worker);
    return &worker.store->pool[slot];
}

// Enters the slot of a Sample in the pixel map: sampleAt then finds it there.
inline void mapSample(SampleStore& store, int column, int row, const Sample* sample)
{
    store.pixelEntry[pixelIndex(store, column, row)] =
        static_cast<uint64_t>(store.frame) << 32 | vertexOf(store, sample);
}

// Enters a filled Sample at its pixel: the vertex gets the position and a copy of the colour,
// laid out for OpenGL, the pixel map the slot, and the slot whether a ray made the Sample.
inline void commitSample(SamplingWorker& worker, int column, int row, Sample* sample,
                         bool traced)
{
    SampleStore& store = *worker.store;
    const uint32_t slot = vertexOf(store, sample);
    store.traced[slot] = traced ? 1 : 0;
    int32_t* position = &store.vertexPositions[slot * positionComponents];
    position[0] = column;
    position[1] = row;
    float* colour = &store.vertexColours[slot * colourComponents];
    colour[0] = sample->colour.x;
    colour[1] = sample->colour.y;
    colour[2] = sample->colour.z;
    mapSample(store, column, row, sample);
    worker.samplesMade++;
}

// Appends the quad of four corner slots, in drawing order.
inline void emitQuadOfSlots(SamplingWorker& worker, uint32_t s00, uint32_t s10, uint32_t s11,
                            uint32_t s01)
{
    if (worker.quadCount == worker.quadRoom)
        handOverQuads(worker);
    uint32_t* quad = &worker.quads[worker.quadCount];
    quad[0] = s00;
    quad[1] = s10;
    quad[2] = s11;
    quad[3] = s01;
    worker.quadCount += cornersPerQuad;
}

// Appends the quad of four corner Samples, in drawing order.
inline void emitQuad(SamplingWorker& worker, const Sample* s00, const Sample* s10,
                     const Sample* s11, const Sample* s01)
{
    const SampleStore& store = *worker.store;
    emitQuadOfSlots(worker, vertexOf(store, s00), vertexOf(store, s10), vertexOf(store, s11),
                    vertexOf(store, s01));
}

// ---- The passes ----

// Traces the pixel with a primary ray unless it already holds a Sample.
void traceGridPoint(SamplingWorker& worker, int column, int row);
// Emits the cell as one quad, or refines it where its corners saw different things. All four
// corners must hold Samples.
void subdivideCell(SamplingWorker& worker, int column, int row, int size);

// Pass 1 over one row of grid points, and pass 2 over a run of cells of one row of cells.
void traceGridRow(SamplingWorker& worker, int row, int gridStep);
void examineCellRun(SamplingWorker& worker, int row, int firstColumn, int endColumn,
                    int gridStep);

// Both passes of a frame on every sampling thread; the store is reset, the calling thread's
// worker begun alone, the objects prepared and packed (or not: packed is null).
void sampleOnThreads(Sampler& sampler, const Scene& scene, const Camera& view, int gridStep,
                     const PackedScene* packed, RayCounters& counts);
