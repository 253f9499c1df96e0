// store.cpp -- the per-frame sample store: slots for Samples and their vertices, the pixel
// map, the quads, and how sampling threads share them
#include <atomic>
#include <cstring>
#include <new>

#include "internal.h"
#include "sampling/sampling.h"

Sampler sampler;

static void releaseShare(FrameShare& share)
{
    share.gridSignatures.reset();
    share.rowDone.reset();
    share.runDone.reset();
}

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

// Only grid steps from 2 on compare the grid points' signatures, and their points number at
// most ceil(w / 2) x ceil(h / 2) <= (w h + w + h + 1) / 4 for w x h pixels of the capacity.
static size_t signatureCapacity(int capacity)
{
    return static_cast<size_t>(capacity) / 4 + 2 * static_cast<size_t>(maxSampledSide);
}

size_t sampleStoreBytes(int capacity)
{
    const size_t n = static_cast<size_t>(capacity);
    const size_t slots = static_cast<size_t>(slotsForCapacity(capacity));
    return slots * (sizeof(Sample) + sizeof(int32_t) * positionComponents +
                    sizeof(float) * colourComponents + sizeof(uint8_t)) +
           n * (sizeof(uint64_t) + sizeof(uint32_t) * cornersPerQuad) +
           signatureCapacity(capacity) * sizeof(uint32_t);
}

// No entry of frame 0 is ever read as this frame's: frames count from 1.
static void emptyPixelMap(SampleStore& store)
{
    std::memset(store.pixelEntry, 0, sizeof(uint64_t) * static_cast<size_t>(store.capacity));
    store.frame = 1;
}

static void emptyCounts(SampleStore& store, FrameShare& share)
{
    store.slotsUsed = 0;
    store.samplesUsed = 0;
    store.quadIndexCount = 0;
    share.freeSlot.store(0, std::memory_order_relaxed);
    share.freeQuadIndex.store(0, std::memory_order_relaxed);
}

// What the threads share for frames of up to capacity pixels: a signature per grid point, a
// flag per row of grid points and per run of cells (a row of cells has at most
// maxSampledSide / runWidth + 1 runs, since each but the last spans runWidth pixels or more).
// The flags start at 0, the number of no work.
static bool allocateShare(FrameShare& share, int capacity)
{
    const size_t points = signatureCapacity(capacity);
    const size_t rows = maxSampledSide;
    const size_t runs = rows * (maxSampledSide / runWidth + 1);
    share.gridSignatures.reset(new (std::nothrow) uint32_t[points]);
    share.rowDone.reset(new (std::nothrow) std::atomic<uint32_t>[rows]());
    share.runDone.reset(new (std::nothrow) std::atomic<uint32_t>[runs]());
    if (share.packed == nullptr)
        share.packed.reset(newPackedScene());
    return share.gridSignatures && share.rowDone && share.runDone && share.packed != nullptr;
}

// The capacity never changes in a run, so the arrays of the first call serve every later
// rendering context; each call only empties them.
bool allocateSampleStore(Sampler& sampler, int capacity)
{
    SampleStore& store = sampler.store;
    if (store.pool != nullptr && store.capacity != capacity) {
        releaseArrays(store);
        releaseShare(sampler.share);
    }
    if (store.pool == nullptr) {
        if (capacity <= 0 || !allocateArrays(store, capacity))
            return false;
        if (!allocateShare(sampler.share, capacity)) {
            releaseArrays(store);
            releaseShare(sampler.share);
            return false;
        }
    }
    if (sampler.callingWorker.plan == nullptr) {
        sampler.callingWorker.plan.reset(newPlan());
        if (sampler.callingWorker.plan == nullptr) {
            releaseArrays(store);
            releaseShare(sampler.share);
            return false;
        }
    }
    emptyPixelMap(store);
    emptyCounts(store, sampler.share);
    return true;
}

// A new frame number leaves every entry of the map behind at once, whatever resolution the
// last frame ran at. When the number comes round to 0 the map is emptied for real.
void resetSampleStore(SampleStore& store, FrameShare& share, int traceWidth)
{
    if (++store.frame == 0)
        emptyPixelMap(store);
    emptyCounts(store, share);
    store.traceWidth = traceWidth;
}

void beginWorkerFrame(SamplingWorker& worker, SampleStore& store, FrameShare& share,
                      const Scene& scene, const Camera& view, bool alone)
{
    worker.store = &store;
    worker.share = &share;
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
    worker.nextSlot = worker.share->freeSlot.fetch_add(slotRunSize, std::memory_order_relaxed);
    worker.slotEnd = worker.nextSlot + slotRunSize;
}

int takeSlots(SamplingWorker& worker, int count)
{
    if (worker.alone) {
        const int first = worker.nextSlot;
        worker.nextSlot += count;
        return first;
    }
    return worker.share->freeSlot.fetch_add(count, std::memory_order_relaxed);
}

void handOverQuads(SamplingWorker& worker)
{
    int at = worker.share->freeQuadIndex.fetch_add(worker.quadCount, std::memory_order_relaxed);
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

void completeStore(SampleStore& store, const FrameShare& share, int samplesMade,
                   const SamplingWorker* alone)
{
    store.samplesUsed = samplesMade;
    if (alone != nullptr) {
        store.slotsUsed = alone->nextSlot;
        store.quadIndexCount = alone->quadCount;
    } else {
        store.slotsUsed = share.freeSlot.load(std::memory_order_relaxed);
        store.quadIndexCount = share.freeQuadIndex.load(std::memory_order_relaxed);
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
