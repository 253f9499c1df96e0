// store.cpp -- the per-frame sample store: pooled Samples, the pixel map and the mesh arrays
#include <new>

#include "sampling/sampling.h"

SampleStore sampleStore;

static void releaseArrays(SampleStore& store)
{
    delete[] store.pool;
    delete[] store.pixelSample;
    delete[] store.touchedPixels;
    delete[] store.vertexPositions;
    delete[] store.vertexColours;
    delete[] store.quadIndices;
    delete[] store.tracedSamples;
    store = SampleStore();
}

// Gets all the arrays or none of them.
static bool allocateArrays(SampleStore& store, int capacity)
{
    const size_t n = static_cast<size_t>(capacity);
    store.pool = new (std::nothrow) Sample[n];
    store.pixelSample = new (std::nothrow) Sample*[n];
    store.touchedPixels = new (std::nothrow) int32_t[n];
    store.vertexPositions = new (std::nothrow) int32_t[n * positionComponents];
    store.vertexColours = new (std::nothrow) float[n * colourComponents];
    store.quadIndices = new (std::nothrow) uint32_t[n * cornersPerQuad];
    store.tracedSamples = new (std::nothrow) int32_t[n];
    if (store.pool && store.pixelSample && store.touchedPixels && store.vertexPositions &&
        store.vertexColours && store.quadIndices && store.tracedSamples) {
        store.capacity = capacity;
        return true;
    }
    releaseArrays(store);
    return false;
}

static void emptyCounts(SampleStore& store)
{
    store.samplesUsed = 0;
    store.touchedCount = 0;
    store.vertexCount = 0;
    store.quadIndexCount = 0;
    store.tracedCount = 0;
}

// The capacity never changes in a run, so the arrays of the first call serve every later
// rendering context; each call only empties them.
bool allocateSampleStore(int capacity)
{
    SampleStore& store = sampleStore;
    if (store.pool != nullptr && store.capacity != capacity)
        releaseArrays(store);
    if (store.pool == nullptr && (capacity <= 0 || !allocateArrays(store, capacity)))
        return false;
    emptyCounts(store);
    for (int p = 0; p < store.capacity; p++)
        store.pixelSample[p] = nullptr;
    return true;
}

// Clears only the map entries the last frame set, whatever resolution it ran at.
void resetSampleStore(int traceWidth)
{
    SampleStore& store = sampleStore;
    for (int i = 0; i < store.touchedCount; i++)
        store.pixelSample[store.touchedPixels[i]] = nullptr;
    emptyCounts(store);
    store.traceWidth = traceWidth;
}
