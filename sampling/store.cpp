// store.cpp -- the per-frame sample store: slots for Samples and their vertices, the pixel
// map, the quads, and how sampling threads share them
#include <atomic>
#include <cstring>
#include <new>

#include "internal.h"
#include "sampling/sampling.h"

Sampler sampler;

// Where the next run of slots and the next batch of quads go, while several threads sample.
static std::atomic<int> freeSlot{0};
static std::atomic<int> freeQuadIndex{0};

static void releaseArrays(SampleStore& store)
{
    delete[] store.pool;
    delete[] store.pixelEntry;
    delete[] store.vertexPositions;
    delete[] store.vertexColours;
    delete[] store.traced;
    delete[] store.quadIndices;
    store = SampleStore();
}

// Gets all the arrays or none of them.
// A frame has at most one Sample per pixel; each sampling thread may leave the end of its
// last run of slots empty.
static bool allocateArrays(SampleStore& store, int capacity)
{
    const size_t n = static_cast<size_t>(capacity);
    const size_t slots = static_cast<size_t>(slotsForCapacity(capacity));
    store.pool = new (std::nothrow) Sample[slots];
    store.pixelEntry = new (std::nothrow) uint64_t[n];
    store.vertexPositions = new (std::nothrow) int32_t[slots * positionComponents];
    store.vertexColours = new (std::nothrow) float[slots * colourComponents];
    store.traced = new (std::nothrow) uint8_t[slots];
    store.quadIndices = new (std::nothrow) uint32_t[n * cornersPerQuad];
    if (store.pool && store.pixelEntry && store.vertexPositions && store.vertexColours &&
        store.traced && store.quadIndices) {
        store.capacity = capacity;
        store.slotCapacity = static_cast<int>(slots);
        return true;
    }
    releaseArrays(store);
    return false;
}

int slotsForCapacity(int capacity)
{
    return capacity + maxSamplingThreads * slotRunSize;
}

size_t sampleStoreBytes(int capacity)
{
    const size_t n = static_cast<size_t>(capacity);
    const size_t slots = static_cast<size_t>(slotsForCapacity(capacity));
    return slots * (sizeof(Sample) + sizeof(int32_t) * positionComponents +
                    sizeof(float) * colourComponents + sizeof(uint8_t)) +
           n * (sizeof(uint64_t) + sizeof(uint32_t) * cornersPerQuad);
}

// No entry of frame 0 is ever read as this frame's: frames count from 1.
static void emptyPixelMap(SampleStore& store)
{
    std::memset(store.pixelEntry, 0, sizeof(uint64_t) * static_cast<size_t>(store.capacity));
    store.frame = 1;
}

static void emptyCounts(SampleStore& store)
{
    store.slotsUsed = 0;
    store.samplesUsed = 0;
    store.quadIndexCount = 0;
    freeSlot.store(0, std::memory_order_relaxed);
    freeQuadIndex.store(0, std::memory_order_relaxed);
}

// The capacity never changes in a run, so the arrays of the first call serve every later
// rendering context; each call only empties them.
bool allocateSampleStore(Sampler& sampler, int capacity)
{
    SampleStore& store = sampler.store;
    if (store.pool != nullptr && store.capacity != capacity)
        releaseArrays(store);
    if (store.pool == nullptr && (capacity <= 0 || !allocateArrays(store, capacity)))
        return false;
    emptyPixelMap(store);
    emptyCounts(store);
    return true;
}

// A new frame number leaves every entry of the map behind at once, whatever resolution the
// last frame ran at. When the number comes round to 0 the map is emptied for real.
void resetSampleStore(SampleStore& store, int traceWidth)
{
    if (++store.frame == 0)
        emptyPixelMap(store);
    emptyCounts(store);
    store.traceWidth = traceWidth;
}

void beginWorkerFrame(SamplingWorker& worker, SampleStore& store, const Scene& scene,
                      const Camera& view, bool alone)
{
    worker.store = &store;
    worker.view = &view;
    worker.tracing.scene = &scene;
    worker.tracing.counters = RayCounters();
    worker.alone = alone;
    worker.samplesMade = 0;
    worker.nextSlot = 0;
    worker.slotEnd = 0;
    worker.quadCount = 0;
    if (alone) {
        // The whole store is the worker's: slots in the order the Samples are made.
        worker.slotEnd = store.slotCapacity;
        worker.quads = store.quadIndices;
        worker.quadRoom = store.capacity * cornersPerQuad;
    } else {
        worker.quads = worker.quadBatch;
        worker.quadRoom = quadBatchSize * cornersPerQuad;
    }
}

void takeSlotRun(SamplingWorker& worker)
{
    worker.nextSlot = freeSlot.fetch_add(slotRunSize, std::memory_order_relaxed);
    worker.slotEnd = worker.nextSlot + slotRunSize;
}

int takeSlots(SamplingWorker& worker, int count)
{
    if (worker.alone) {
        const int first = worker.nextSlot;
        worker.nextSlot += count;
        return first;
    }
    return freeSlot.fetch_add(count, std::memory_order_relaxed);
}

void handOverQuads(SamplingWorker& worker)
{
    int at = freeQuadIndex.fetch_add(worker.quadCount, std::memory_order_relaxed);
    std::memcpy(worker.store->quadIndices + at, worker.quads,
                sizeof(uint32_t) * static_cast<size_t>(worker.quadCount));
    worker.quadCount = 0;
}

void endWorkerFrame(SamplingWorker& worker)
{
    if (worker.alone)
        return;
    handOverQuads(worker);
    // The rest of its run stays empty: no quad names those slots, and the tools skip them.
    int32_t* positions = worker.store->vertexPositions;
    for (int slot = worker.nextSlot; slot < worker.slotEnd; slot++) {
        positions[slot * positionComponents] = -1;
        positions[slot * positionComponents + 1] = -1;
    }
    worker.nextSlot = worker.slotEnd;
}

void completeStore(SampleStore& store, int samplesMade, const SamplingWorker* alone)
{
    store.samplesUsed = samplesMade;
    if (alone != nullptr) {
        store.slotsUsed = alone->nextSlot;
        store.quadIndexCount = alone->quadCount;
    } else {
        store.slotsUsed = freeSlot.load(std::memory_order_relaxed);
        store.quadIndexCount = freeQuadIndex.load(std::memory_order_relaxed);
    }
}

const SampleStore& sampleStoreOf(const Sampler& sampler)
{
    return sampler.store;
}

Mesh frameMesh(const Sampler& sampler)
{
    const SampleStore& store = sampler.store;
    const bool held = store.pool != nullptr;
    return Mesh{store.vertexPositions, store.vertexColours, store.quadIndices,
                held ? store.quadIndexCount : 0, held ? store.slotsUsed : 0};
}
