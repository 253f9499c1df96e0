// settings.cpp -- render settings and ray counters, statically initialised in this order
#include "frame/settings.h"

int resolutionIndex = startResolutionIndex;
int maxTraceWidth = resolutionTable[resolutionCount - 1].width;
int maxTraceHeight = resolutionTable[resolutionCount - 1].height;
int sampleCapacity = maxTraceWidth * maxTraceHeight;
int traceWidth = resolutionTable[startResolutionIndex].width;
int traceHeight = resolutionTable[startResolutionIndex].height;
int gridStep = startGridStep;
int showSamplePoints = 0;
int showObjectRects = 0;

int primaryRays = 0;
int raysTotal = 0;
int shadowRays = 0;
int shadowCacheHits = 0;

void selectResolution(int index)
{
    if (index < 0)
        index = 0;
    if (index > resolutionCount - 1)
        index = resolutionCount - 1;
    resolutionIndex = index;
    traceWidth = resolutionTable[index].width;
    traceHeight = resolutionTable[index].height;
}

void resetRayCounters()
{
    primaryRays = 0;
    shadowRays = 0;
    raysTotal = 0;
    shadowCacheHits = 0;
}
