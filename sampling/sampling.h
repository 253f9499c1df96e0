// sampling.h -- what the sampler offers: the per-frame sample store, adaptive grid sampling
// of a frame on every core, the mesh it leaves, and its threads for other work between frames
#pragma once

#include <cstdint>

#include "trace/tracing.h"

// ---- The store ----

// Sized once for the largest trace grid. A frame's Samples take numbered slots; a slot's
// number is also its vertex number, and the vertex arrays are laid out as OpenGL's vertex
// arrays take them. The pixel map tells, by pixel index, which slot holds the pixel's Sample
// in this frame: an entry is the frame's number and the slot, so a new frame empties the map
// by counting on. Written only by the sampler; read by the drawing and the tools.
struct SampleStore {
    Sample* pool = nullptr;              // by slot: what the Sample saw
    uint64_t* pixelEntry = nullptr;      // by pixel index: frame number << 32 | slot
    int32_t* vertexPositions = nullptr;  // by slot: column, row; -1, -1 for a slot left empty
    float* vertexColours = nullptr;      // by slot: red, green, blue
    uint8_t* traced = nullptr;           // by slot: 1 where a primary ray made the Sample
    uint32_t* quadIndices = nullptr;     // four slots per quad: c00, c10, c11, c01
    int capacity = 0;        // trace pixels the pixel map and the quads are sized for
    int slotCapacity = 0;    // slots: the capacity, and room for partly used runs
    uint32_t frame = 0;      // number of the frame in the store
    int traceWidth = 0;      // of that frame: pixel index = column + row * traceWidth
    int slotsUsed = 0;       // slots below this were handed out, some perhaps left empty
    int samplesUsed = 0;     // Samples made in the frame
    int quadIndexCount = 0;
};

extern SampleStore sampleStore;

constexpr int positionComponents = 2;  // column, row: GL_INT
constexpr int colourComponents = 3;    // red, green, blue: GL_FLOAT
constexpr int cornersPerQuad = 4;

// Allocates the arrays for capacity trace pixels (or reuses those of an earlier call for the
// same capacity) and empties the store. False when memory could not be had; the store then
// has no arrays and frames sample and draw nothing.
bool allocateSampleStore(int capacity);
// The slots, and so the vertices, a store of that capacity holds.
int slotsForCapacity(int capacity);

// Position of trace pixel (column, row) in the pixel map of the frame in the store.
inline int pixelIndex(int column, int row)
{
    return column + row * sampleStore.traceWidth;
}

// The Sample at a pixel in this frame, or null. Defined here, with the other per-sample
// steps, so that the sampler's passes compile them in place.
inline Sample* sampleAt(int column, int row)
{
    const uint64_t entry = sampleStore.pixelEntry[pixelIndex(column, row)];
    if (static_cast<uint32_t>(entry >> 32) != sampleStore.frame)
        return nullptr;
    return &sampleStore.pool[static_cast<uint32_t>(entry)];
}

// The slot, and so the vertex number, of a Sample of the pool.
inline uint32_t vertexOf(const Sample* sample)
{
    return static_cast<uint32_t>(sample - sampleStore.pool);
}

// ---- Sampling a frame ----

// Quads a thread collects before it appends them to the store in one go.
constexpr int quadBatchSize = 1024;
// Slots a thread takes from the store at a time when several sample.
constexpr int slotRunSize = 256;
constexpr int maxSamplingThreads = 256;

// One thread's part of sampling a frame: the frame's view, whose eye every primary ray starts
// from, the tracing state it counts into and keeps its shadow caches in from frame to frame,
// the run of slots it fills, and its batch of quads. Each on cache lines of its own, since
// its thread writes it for every ray.
struct alignas(64) SamplingWorker {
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
};

// The calling thread's sampling state, and its tracing state: the shadow caches and counts the
// sampler keeps from frame to frame when it samples alone.
extern SamplingWorker callingWorker;
extern TraceState& samplerTraceState;

// Forgets the shadow caches of every sampling thread: a new scene must, since they may point
// at objects it no longer has.
void forgetShadowCaches();

// Starts a frame of the view in the store, to be sampled by the calling thread alone, and
// returns its state: traceGridPoint and subdivideCell then fill the store, and endSampling
// completes it. traceFrame does all of this itself.
SamplingWorker& beginSampling(const Camera& view);
void endSampling(SamplingWorker& worker);

// The per-sample steps, defined here so that the sampler's passes compile them in place.
// A worker's slots come in runs it takes from the store, and its quads in a batch it hands
// over when full; sampling alone, both are the store's own arrays.
void takeSlotRun(SamplingWorker& worker);
void handOverQuads(SamplingWorker& worker);
// count slots in a row, apart from the worker's run (sampling alone, the next ones): the
// first of them.
int takeSlots(SamplingWorker& worker, int count);

// The next slot of the worker's run, for a pixel that has no Sample yet.
inline Sample* takeSample(SamplingWorker& worker)
{
    if (worker.nextSlot == worker.slotEnd)
        takeSlotRun(worker);
    return &sampleStore.pool[worker.nextSlot++];
}

// Enters the slot of a Sample in the pixel map: sampleAt then finds it there.
inline void mapSample(int column, int row, const Sample* sample)
{
    sampleStore.pixelEntry[pixelIndex(column, row)] =
        static_cast<uint64_t>(sampleStore.frame) << 32 | vertexOf(sample);
}

// Enters a filled Sample at its pixel: the vertex gets the position and a copy of the colour,
// laid out for OpenGL, the pixel map the slot, and the slot whether a ray made the Sample.
inline void commitSample(SamplingWorker& worker, int column, int row, Sample* sample,
                         bool traced)
{
    SampleStore& store = sampleStore;
    const uint32_t slot = vertexOf(sample);
    store.traced[slot] = traced ? 1 : 0;
    int32_t* position = &store.vertexPositions[slot * positionComponents];
    position[0] = column;
    position[1] = row;
    float* colour = &store.vertexColours[slot * colourComponents];
    colour[0] = sample->colour.x;
    colour[1] = sample->colour.y;
    colour[2] = sample->colour.z;
    mapSample(column, row, sample);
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
    emitQuadOfSlots(worker, vertexOf(s00), vertexOf(s10), vertexOf(s11), vertexOf(s01));
}

// The primary ray through a trace pixel, as the sampler casts it.
inline Ray primaryRayThrough(const Camera& view, int column, int row)
{
    return primaryRay(view.eye, unitPixelDirection(view, column, row));
}

// Traces the pixel with a primary ray unless it already holds a Sample.
void traceGridPoint(SamplingWorker& worker, int column, int row);
// Emits the cell as one quad, or refines it where its corners saw different things. All four
// corners must hold Samples.
void subdivideCell(SamplingWorker& worker, int column, int row, int size);

// One frame's sampling after the camera and the animation: empties the store, prepares every
// object for the view, then pass 1 over the grid points and pass 2 over the cells, at the
// view's trace size and the grid step (1 traces every pixel), on as many of the sampling
// threads as the frame's work pays for. The frame's rays are counted into counts, which start
// from zero. Does nothing without a store.
//
// The result does not depend on the number of threads: the same Samples at the same pixels,
// the same quads, the same ray counts (only shadowCacheHits differ, since each thread keeps
// its own caches and rays traced together ask them together). Sampled alone, the slots are
// filled in the order the Samples are made and the quads follow the cells in order, row by
// row.
void traceFrame(const Camera& view, int gridStep, RayCounters& counts);

// The frame's objects as the tracer had them packed for the last frame, or null when they
// could not be packed (the tracer then asked the objects themselves).
const TraceScene* frameTraceScene();

// ---- The sampling threads ----

// The hardware threads this process may run on (at least 1): the programs' default.
int hardwareThreadCount();
// A count of sampling threads as text: decimal digits only, 1 to maxSamplingThreads.
bool parseThreadCount(const char* text, int& count);
// What parseThreadCount takes, for messages.
constexpr const char* threadCountRule = "the thread count is 1 to 256";

// Makes the threads that sample beside the calling one, count - 1 of them, sleeping until a
// frame needs them; stops those of an earlier call first. False if they could not be made:
// the calling thread then samples alone. Not to be called while a frame is sampled.
bool startSamplingThreads(int count);
// The threads that sample a frame, the calling one included.
int samplingThreadCount();
// Ends and joins the sampling threads; frames are then sampled by the calling thread alone.
void stopSamplingThreads();

// Work that the sampling threads share between frames: each phase runs once for each thread
// number from 0 to threads - 1 (samplingThreadCount), and every one of a phase's runs finishes
// before any of the next phase starts. Which sampling thread runs which number is left to
// whichever is free, the calling one included.
struct ThreadJob {
    void (*run)(void* data, int phase, int thread, int threads);
    void* data;
    int phases;
};

// Runs the job on the sampling threads, the calling one included, and returns when it is
// done. Not to be called while a frame is sampled.
void runOnSamplingThreads(const ThreadJob& job);

// ---- The mesh ----

// A mesh as OpenGL draws it: positions (column, row) and colours of its vertices, and four
// vertex numbers per quad.
struct Mesh {
    const int32_t* positions;
    const float* colours;
    const uint32_t* quadIndices;
    int quadIndexCount;
    int vertexCount;  // vertex numbers in the quads are below this
};

// The mesh of the frame in the store.
Mesh frameMesh();
