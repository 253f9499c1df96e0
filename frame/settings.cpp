// settings.cpp -- the one way render settings change
#include "frame/frame.h"

// Stores a full set of render settings, taking the trace size from the clamped table row so that
// index, width and height agree afterwards.
void changeRenderSettings(RenderSettings& settings, int resolutionIndex, int gridStep,
                          bool showSamplePoints, bool showObjectRects)
{
    if (resolutionIndex < 0)
        resolutionIndex = 0;
    // With six rows, index 9 becomes 5, which gives 1024 x 768.
    if (resolutionIndex > resolutionCount - 1)
        resolutionIndex = resolutionCount - 1;
    settings.resolutionIndex = resolutionIndex;
    settings.traceWidth = resolutionTable[resolutionIndex].width;
    settings.traceHeight = resolutionTable[resolutionIndex].height;
    settings.gridStep = gridStep;
    settings.showSamplePoints = showSamplePoints;
    settings.showObjectRects = showObjectRects;
}
