// settings.h -- render settings the keys change, and the ray counters the title shows
#pragma once

#include <cstdint>

struct Resolution {
    int width;
    int height;
};

constexpr int resolutionCount = 6;
constexpr Resolution resolutionTable[resolutionCount] = {
    {160, 120}, {320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768},
};

// The programs start at 512 x 384 with grid step 4.
constexpr int startResolutionIndex = 2;
constexpr int startGridStep = 4;

constexpr int minGridStep = 2;
constexpr int maxGridStep = 32;

// Changed only by the key commands at the start of a frame step, never during tracing.
extern int resolutionIndex;   // row of resolutionTable in use
extern int traceWidth;        // trace resolution in columns ...
extern int traceHeight;       // ... and rows; always a row of the table
extern int maxTraceWidth;     // the table's largest row
extern int maxTraceHeight;
extern int sampleCapacity;    // maxTraceWidth * maxTraceHeight: what the sample store holds
extern int gridStep;          // 2, 4, 8, 16 or 32
extern int showSamplePoints;  // 0 or 1
extern int showObjectRects;   // 0 or 1

// Zeroed by every frame before its tracing; counted by the sampler and the tracer.
extern int primaryRays;
extern int raysTotal;
extern int shadowRays;
extern int shadowCacheHits;

// Selects row index of the resolution table (clamped to the table).
void selectResolution(int index);
void resetRayCounters();
