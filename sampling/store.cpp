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

Sample* sampleAt(int column, int row)
{
    return pixelSample[pixelIndex(column, row)];
}

Sample* takeSample()
{
    return &samplePool[samplesUsed++];
}

// The vertex gets a copy of the colour, laid out for OpenGL, before the pixel is mapped.
void commitSample(int column, int row, Sample* sample)
{
    const int p = pixelIndex(column, row);
    int32_t* position = &vertexPositions[vertexCount * positionComponents];
    position[0] = column;
    position[1] = row;
    float* colour = &vertexColours[vertexCount * colourComponents];
    colour[0] = sample->colour.x;
    colour[1] = sample->colour.y;
    colour[2] = sample->colour.z;
    pixelVertex[p] = vertexCount;
    vertexCount++;
    pixelSample[p] = sample;
    touchedPixels[touchedCount] = p;
    touchedCount++;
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

static uint32_t vertexOf(const Sample* sample)
{
    return static_cast<uint32_t>(sample - samplePool);
}

void emitQuadOfSamples(const Sample* s00, const Sample* s10, const Sample* s11,
                       const Sample* s01)
{
    uint32_t* quad = &quadIndices[quadIndexCount];
    quad[0] = vertexOf(s00);
    quad[1] = vertexOf(s10);
    quad[2] = vertexOf(s11);
    quad[3] = vertexOf(s01);
    quadIndexCount += cornersPerQuad;
}
