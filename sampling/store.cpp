// store.cpp -- the per-frame sample store: pooled Samples, the pixel map and the mesh arrays
#include <new>

#include "frame/settings.h"
#include "sampling/sampling.h"

Sample* samplePool = nullptr;
Sample** pixelSample = nullptr;
int32_t* touchedPixels = nullptr;
int32_t* pixelVertex = nullptr;
int32_t* vertexPositions = nullptr;
float* vertexColours = nullptr;
uint32_t* quadIndices = nullptr;
int samplesUsed = 0;
int touchedCount = 0;
int vertexCount = 0;
int quadIndexCount = 0;

static void releaseArrays()
{
    delete[] samplePool;
    delete[] pixelSample;
    delete[] touchedPixels;
    delete[] pixelVertex;
    delete[] vertexPositions;
    delete[] vertexColours;
    delete[] quadIndices;
    samplePool = nullptr;
    pixelSample = nullptr;
    touchedPixels = nullptr;
    pixelVertex = nullptr;
    vertexPositions = nullptr;
    vertexColours = nullptr;
    quadIndices = nullptr;
}

// Gets all seven arrays or none of them.
static bool allocateArrays()
{
    const size_t capacity = static_cast<size_t>(sampleCapacity);
    samplePool = new (std::nothrow) Sample[capacity];
    pixelSample = new (std::nothrow) Sample*[capacity];
    touchedPixels = new (std::nothrow) int32_t[capacity];
    pixelVertex = new (std::nothrow) int32_t[capacity];
    vertexPositions = new (std::nothrow) int32_t[capacity * positionComponents];
    vertexColours = new (std::nothrow) float[capacity * colourComponents];
    quadIndices = new (std::nothrow) uint32_t[capacity * cornersPerQuad];
    if (samplePool && pixelSample && touchedPixels && pixelVertex && vertexPositions &&
        vertexColours && quadIndices)
        return true;
    releaseArrays();
    return false;
}

// The capacity never changes, so the arrays of the first call serve every later rendering
// context; each call only empties them.
bool allocateSampleStore()
{
    samplesUsed = 0;
    touchedCount = 0;
    vertexCount = 0;
    quadIndexCount = 0;
    if (samplePool == nullptr && !allocateArrays())
        return false;
    for (int p = 0; p < sampleCapacity; p++)
        pixelSample[p] = nullptr;
    return true;
}

// Clears only the map entries the last frame set, whatever resolution it ran at.
void resetSampleStore()
{
    for (int i = 0; i < touchedCount; i++)
        pixelSample[touchedPixels[i]] = nullptr;
    samplesUsed = 0;
    touchedCount = 0;
    vertexCount = 0;
    quadIndexCount = 0;
}

void emitQuad(int pixel00, int pixel10, int pixel11, int pixel01)
{
    uint32_t* quad = &quadIndices[quadIndexCount];
    quad[0] = static_cast<uint32_t>(pixelVertex[pixel00]);
    quad[1] = static_cast<uint32_t>(pixelVertex[pixel10]);
    quad[2] = static_cast<uint32_t>(pixelVertex[pixel11]);
    quad[3] = static_cast<uint32_t>(pixelVertex[pixel01]);
    quadIndexCount += cornersPerQuad;
}
