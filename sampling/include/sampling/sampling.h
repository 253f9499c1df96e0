// sampling.h -- what the sampler offers: the per-frame sample store, adaptive grid sampling
// of a frame on every core, the mesh it leaves, and its threads for other work between frames
#pragma once

#include <cstddef>
#include <cstdint>

#include "trace/tracing.h"

// ---- The store ----

// Sized once for the largest trace grid. A frame's Samples take numbered slots; a slot's
// number is also its vertex number, and the vertex arrays are laid out as OpenGL's vertex
// arrays take them. The pixel map tells, by pixel index, which slot holds the pixel's Sample
// in this frame: an entry is the frame's number and the slot, so a new frame empties the map
// by counting on. Written only by the sampler (Sampler::store); read by the drawing and the
// tools.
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

// The sampler's state from frame to frame: the store above, and the calling thread's part of
// each frame with its tracing state. Its fields are the sampler's own (sampling/internal.h says
// who writes each); the frame and the tools reach them through the steps below.
struct Sampler;

// The process's sampler: handed by the shell and the tools to the renderer
// (Renderer::sampler), which passes it to the steps below.
extern Sampler sampler;

constexpr int positionComponents = 2;  // column, row: GL_INT
constexpr int colourComponents = 3;    // red, green, blue: GL_FLOAT
constexpr int cornersPerQuad = 4;

// Allocates the arrays for capacity trace pixels (or reuses those of an earlier call for the
// same capacity), with what the sampling threads share while they sample a frame of it and
// the calling thread's plan of a run of cells, and empties the store: nothing more is
// allocated for a frame. False when memory could not be had; the store then has no arrays and
// frames sample and draw nothing.
bool allocateSampleStore(Sampler& sampler, int capacity);
// The bytes the arrays of a store of that capacity take.
size_t sampleStoreBytes(int capacity);
// The slots, and so the vertices, a store of that capacity holds.
int slotsForCapacity(int capacity);

// The store of the sampler's last frame, to read.
const SampleStore& sampleStoreOf(const Sampler& sampler);

// Position of trace pixel (column, row) in the pixel map of the frame in the store.
inline int pixelIndex(const SampleStore& store, int column, int row)
{
    return column + row * store.traceWidth;
}

// ---- Sampling a frame ----

constexpr int maxSamplingThreads = 256;

// Forgets the shadow caches of the calling thread and of every sampling thread: a new scene
// must, since they may point at objects it no longer has.
void forgetShadowCaches(Sampler& sampler);

// The primary ray through a trace pixel, as the sampler casts it.
inline Ray primaryRayThrough(const Camera& view, int column, int row)
{
    return primaryRay(view.eye, unitPixelDirection(view, column, row));
}

// One frame's sampling of the scene after the camera and the animation: empties the store,
// prepares every object for the view, then pass 1 over the grid points and pass 2 over the
// cells, at the view's trace size and the grid step (1 traces every pixel), on as many of the
// sampling threads as the frame's work and what the last frames measured say pay. The frame's
// rays are counted into counts, which start from zero. Does nothing without a store, and leaves it empty for a frame it
// cannot hold: more pixels than its capacity, a side over 4096 or a grid step over 32.
//
// The result does not depend on the number of threads: the same Samples at the same pixels,
// the same quads, the same ray counts (only shadowCacheHits differ, since each thread keeps
// its own caches and rays traced together ask them together). Sampled alone, the slots are
// filled in the order the Samples are made and the quads follow the cells in order, row by
// row.
void traceFrame(Sampler& sampler, const Scene& scene, const Camera& view, int gridStep,
                RayCounters& counts);

// The frame's objects as the tracer had them packed for the sampler's last frame, or null when
// they could not be packed (the tracer then asked the objects themselves).
const PackedScene* framePackedScene(const Sampler& sampler);

// ---- The sampling threads ----

// The hardware threads this process may run on (at least 1): the programs' default.
int hardwareThreadCount();
// A count of sampling threads as text: decimal digits only, 1 to maxSamplingThreads.
bool parseThreadCount(const char* text, int& count);
// What it takes is said to the user by Message::threadCountRule.

// Makes the threads that sample beside the calling one, count - 1 of them, sleeping until a
// frame needs them; stops those of an earlier call first. False if they could not be made:
// the calling thread then samples alone. Not to be called while a frame is sampled.
bool startSamplingThreads(int count);
// The threads that sample a frame, the calling one included.
int samplingThreadCount();
// Ends and joins the sampling threads; frames are then sampled by the calling thread alone.
void stopSamplingThreads();
// Where the frames are paced (a frame rate cap, the display's refresh), a thread out of work
// sleeps at once; otherwise it spins a short while first, where the next work came that soon
// the time before.
void setSamplingThreadsPaced(bool paced);

// The threads the next job between frames is shared by, the calling one included: as many as
// the last frames paid for, at most samplingThreadCount.
int jobThreadCount();

// Work that the sampling threads share between frames: each phase runs once for each thread
// number from 0 to threads - 1 (jobThreadCount), and every one of a phase's runs finishes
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

// The mesh of the frame in the sampler's store.
Mesh frameMesh(const Sampler& sampler);
