// settings.cpp -- the render settings in force and the last frame's ray counts
#include "frame/frame.h"

static RenderSettings settingsInForce = {
    startResolutionIndex,
    resolutionTable[startResolutionIndex].width,
    resolutionTable[startResolutionIndex].height,
    startGridStep,
    false,
    false,
};

const RenderSettings& renderSettings = settingsInForce;

RayCounters rayCounters;

void changeRenderSettings(int resolutionIndex, int gridStep, bool showSamplePoints,
                          bool showObjectRects)
{
    if (resolutionIndex < 0)
        resolutionIndex = 0;
    if (resolutionIndex > resolutionCount - 1)
        resolutionIndex = resolutionCount - 1;
    settingsInForce.resolutionIndex = resolutionIndex;
    settingsInForce.traceWidth = resolutionTable[resolutionIndex].width;
    settingsInForce.traceHeight = resolutionTable[resolutionIndex].height;
    settingsInForce.gridStep = gridStep;
    settingsInForce.showSamplePoints = showSamplePoints;
    settingsInForce.showObjectRects = showObjectRects;
}
