// sampling.h -- what the sampler offers: the per-frame sample store, adaptive grid sampling
// of a frame, and drawing the mesh it leaves
#pragma once

#include <cstdint>

#include "trace/trace.h"

// The store: sized once for the largest trace grid, emptied per frame by clearing only what
// the previous frame touched. The vertex and index arrays are laid out as OpenGL's vertex
// arrays take them. Written only by the sampler; read by the drawing and the tools.
struct SampleStore {
    Sample* pool = nullptr;            // records handed out in order; the first samplesUsed in use
    Sample** pixelSample = nullptr;    // by pixel index: the frame's Sample there, or null
    int32_t* touchedPixels = nullptr;  // pixel indices whose pixelSample was set, in order
    int32_t* vertexPositions = nullptr;  // column, row per vertex
    float* vertexColours = nullptr;      // red, green, blue per vertex
    uint32_t* quadIndices = nullptr;     // four vertex numbers per quad: c00, c10, c11, c01
    int32_t* tracedSamples = nullptr;    // records traced by a primary ray, in the order traced
    int capacity = 0;      // trace pixels the arrays hold
    int traceWidth = 0;    // of the frame in the store: pixel index = column + row * traceWidth
    int samplesUsed = 0;
    int touchedCount = 0;
    int vertexCount = 0;
    int quadIndexCount = 0;
    int tracedCount = 0;
};

extern SampleStore sampleStore;

constexpr int positionComponents = 2;  // column, row: GL_INT
constexpr int colourComponents = 3;    // red, green, blue: GL_FLOAT
constexpr int cornersPerQuad = 4;

// Allocates the arrays for capacity trace pixels (or reuses those of an earlier call for the
// same capacity) and empties the store. False when memory could not be had; the store then
// has no arrays and frames sample and draw nothing.
bool allocateSampleStore(int capacity);
// Empties the store for a frame of traceWidth columns.
void resetSampleStore(int traceWidth);

// Position of trace pixel (column, row) in the pixel map of the frame in the store.
inline int pixelIndex(int column, int row)
{
    return column + row * sampleStore.traceWidth;
}

// The per-sample steps of the store are defined here, so that the sampler's passes compile
// them in place instead of calling into another file for every sample.
inline Sample* sampleAt(int column, int row)
{
    return sampleStore.pixelSample[pixelIndex(column, row)];
}

inline Sample* takeSample()
{
    return &sampleStore.pool[sampleStore.samplesUsed++];
}

// The vertex gets a copy of the colour, laid out for OpenGL, before the pixel is mapped.
inline void commitSample(int column, int row, Sample* sample)
{
    SampleStore& store = sampleStore;
    const int p = pixelIndex(column, row);
    int32_t* position = &store.vertexPositions[store.vertexCount * positionComponents];
    position[0] = column;
    position[1] = row;
    float* colour = &store.vertexColours[store.vertexCount * colourComponents];
    colour[0] = sample->colour.x;
    colour[1] = sample->colour.y;
    colour[2] = sample->colour.z;
    store.vertexCount++;
    store.pixelSample[p] = sample;
    store.touchedPixels[store.touchedCount] = p;
    store.touchedCount++;
}

// Records are handed out and committed in step, so a Sample's vertex number is its position
// in the pool.
inline uint32_t vertexOf(const Sample* sample)
{
    return static_cast<uint32_t>(sample - sampleStore.pool);
}

// Appends the quad of four corner Samples, in drawing order.
inline void emitQuadOfSamples(const Sample* s00, const Sample* s10, const Sample* s11,
                              const Sample* s01)
{
    uint32_t* quad = &sampleStore.quadIndices[sampleStore.quadIndexCount];
    quad[0] = vertexOf(s00);
    quad[1] = vertexOf(s10);
    quad[2] = vertexOf(s11);
    quad[3] = vertexOf(s01);
    sampleStore.quadIndexCount += cornersPerQuad;
}

// The shadow caches and counts of the sampler's tracing, kept from frame to frame. A new scene
// must forget the caches (forgetShadowCaches), since they may point at objects it no longer
// has.
extern TraceState samplerTraceState;
void forgetShadowCaches();

// One thread's part of a frame's sampling: the frame's view, whose eye every primary ray
// starts from, and the tracing state that thread counts into.
struct SamplingContext {
    const Camera& view;
    TraceState& tracing;
};

// The primary ray through a trace pixel, as the sampler casts it.
inline Ray primaryRayThrough(const Camera& view, int column, int row)
{
    return primaryRay(view.eye, unitPixelDirection(view, column, row));
}

// Traces the pixel with a primary ray unless it already holds a Sample.
void traceGridPoint(SamplingContext& context, int column, int row);
// Emits the cell as one quad, or refines it where its corners saw different things. All four
// corners must hold Samples.
void subdivideCell(SamplingContext& context, int column, int row, int size);

// One frame's sampling after the camera and the animation: empties the store, prepares every
// object for the view, then pass 1 over the grid points and pass 2 over the cells, at the
// view's trace size and the grid step (1 traces every pixel). The frame's rays are counted
// into counts, which start from zero. Does nothing without a store.
void traceFrame(const Camera& view, int gridStep, RayCounters& counts);

// A mesh as OpenGL draws it: positions (column, row) and colours of its vertices, and four
// vertex numbers per quad.
struct Mesh {
    const int32_t* positions;
    const float* colours;
    const uint32_t* quadIndices;
    int quadIndexCount;
};

// The mesh of the frame in the store.
Mesh frameMesh();
// Draws the quads in one call, and then the sample points if asked.
void drawMesh(const Mesh& mesh, bool showSamplePoints);
// Outlines every object's screenRect, if asked.
void drawObjectRects(bool showObjectRects);
