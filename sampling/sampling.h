// sampling.h -- the per-frame sample store, adaptive grid sampling, and drawing the mesh
#pragma once

#include <cstdint>

#include "frame/settings.h"
#include "trace/trace.h"

// The store: sized once for the largest trace resolution, emptied per frame by clearing only
// what the previous frame touched. The vertex and index arrays are laid out as OpenGL's
// vertex arrays take them.
extern Sample* samplePool;        // records handed out in order; the first samplesUsed in use
extern Sample** pixelSample;      // by pixel index: the frame's Sample there, or null
extern int32_t* touchedPixels;    // pixel indices whose pixelSample was set, in order
extern int32_t* pixelVertex;      // by pixel index: vertex number of its Sample
extern int32_t* vertexPositions;  // column, row per vertex
extern float* vertexColours;      // red, green, blue per vertex
extern uint32_t* quadIndices;     // four vertex numbers per quad: c00, c10, c11, c01
extern int samplesUsed;
extern int touchedCount;
extern int vertexCount;
extern int quadIndexCount;

constexpr int positionComponents = 2;  // column, row: GL_INT
constexpr int colourComponents = 3;    // red, green, blue: GL_FLOAT
constexpr int cornersPerQuad = 4;

// Position of trace pixel (column, row) in the pixel map, at the current trace width.
inline int pixelIndex(int column, int row)
{
    return column + row * traceWidth;
}

// Allocates the arrays (or reuses those of an earlier call) and empties the pixel map.
// False when memory could not be had; the store then stays empty and frames draw nothing.
bool allocateSampleStore();
void resetSampleStore();
void emitQuad(int pixel00, int pixel10, int pixel11, int pixel01);

// The per-sample steps of the store are defined here, so that the sampler's passes compile
// them in place instead of calling into another file for every sample.
inline Sample* sampleAt(int column, int row)
{
    return pixelSample[pixelIndex(column, row)];
}

inline Sample* takeSample()
{
    return &samplePool[samplesUsed++];
}

// The vertex gets a copy of the colour, laid out for OpenGL, before the pixel is mapped.
inline void commitSample(int column, int row, Sample* sample)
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

inline uint32_t vertexOf(const Sample* sample)
{
    return static_cast<uint32_t>(sample - samplePool);
}

// emitQuad for corners given by their Samples, without the pixel map: records are handed out
// and committed in step, so a Sample's vertex number is its position in samplePool.
inline void emitQuadOfSamples(const Sample* s00, const Sample* s10, const Sample* s11,
                              const Sample* s01)
{
    uint32_t* quad = &quadIndices[quadIndexCount];
    quad[0] = vertexOf(s00);
    quad[1] = vertexOf(s10);
    quad[2] = vertexOf(s11);
    quad[3] = vertexOf(s01);
    quadIndexCount += cornersPerQuad;
}

// Traces the pixel with a primary ray unless it already holds a Sample.
void traceGridPoint(int column, int row);
// Emits the cell as one quad, or refines it where its corners saw different things.
void subdivideCell(int column, int row, int size);

// One frame's sampling after the camera and the animation: empties the store, zeroes the ray
// counters, prepares every object, then pass 1 over the grid points and pass 2 over the cells.
void traceFrame();

// Draws the frame's quads (and the sample points when showSamplePoints is set).
void drawMesh();
// Outlines every object's screenRect when showObjectRects is set.
void drawObjectRects();
