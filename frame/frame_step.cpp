// frame_step.cpp -- one frame step: statistics in the title, key commands, then the frame
#include <cstdio>

#include "frame/frame.h"

int frameCounter = 0;
uint32_t lastStatsTime = 0;

// The title is rewritten once per this many frame steps, and the rate covers them.
constexpr int statsInterval = 20;

static const char aboutText[] =
    "VXR Realtime Raytracing\n"
    "\n"
    "Adaptive sampling: rays only on a coarse grid, refined where\n"
    "neighbouring samples saw different objects, faces or shadows.\n"
    "\n"
    "Vexlar engine: frame control, ray tracer, sampler and shell.\n"
    "Windowing by SDL2, drawing by OpenGL (Mesa).";

void updateStatistics()
{
    if (frameCounter == statsInterval) {
        uint32_t tick = readTickCount();
        // Unsigned 32-bit subtraction stays right when the tick counter wraps.
        uint32_t elapsed = tick - lastStatsTime;
        lastStatsTime = tick;
        frameCounter = 0;

        float rate = static_cast<float>(statsInterval) / static_cast<float>(elapsed) * 1000.0f;
        char title[160];
        std::snprintf(title, sizeof title,
                      "F1 Help! fps %2.2f / rays total %d/shadow %d/first %d/shadowCacheHit %d",
                      static_cast<double>(rate), rayCounters.raysTotal, rayCounters.shadowRays,
                      rayCounters.primaryRays, rayCounters.shadowCacheHits);
        setWindowTitle(title);
    }
    ++frameCounter;
}

// True when the key's entry is set; the entry is cleared, as its command is carried out.
static bool takeKey(int key)
{
    if (!keyDown[key])
        return false;
    keyDown[key] = false;
    return true;
}

static void changeGridStep(int step)
{
    const RenderSettings& s = renderSettings;
    changeRenderSettings(s.resolutionIndex, step, s.showSamplePoints, s.showObjectRects);
}

static void changeResolution(int index)
{
    const RenderSettings& s = renderSettings;
    changeRenderSettings(index, s.gridStep, s.showSamplePoints, s.showObjectRects);
    applyDisplayMapping(windowWidth, windowHeight);
}

static void toggleOverlays(bool samplePoints, bool objectRects)
{
    const RenderSettings& s = renderSettings;
    changeRenderSettings(s.resolutionIndex, s.gridStep, s.showSamplePoints != samplePoints,
                         s.showObjectRects != objectRects);
}

void applyKeyCommands()
{
    if (keyDown[vkF1]) {
        // The box is modal; the entry is cleared only once it has been closed.
        showAboutBox(aboutText);
        keyDown[vkF1] = false;
    }
    if (takeKey('F'))
        toggleOverlays(true, false);
    if (takeKey('B'))
        toggleOverlays(false, true);
    if (takeKey(vkUp)) {
        int step = renderSettings.gridStep * 2;
        changeGridStep(step > maxGridStep ? maxGridStep : step);
    }
    if (takeKey(vkDown)) {
        int step = renderSettings.gridStep / 2;
        changeGridStep(step < minGridStep ? minGridStep : step);
    }
    if (takeKey('H'))
        changeResolution(renderSettings.resolutionIndex + 1);
    if (takeKey('L'))
        changeResolution(renderSettings.resolutionIndex - 1);
    if (takeKey('X'))
        lightCount = lightCount == 2 ? 1 : 2;
}

void frameStep()
{
    updateStatistics();
    clearFrame();
    applyKeyCommands();
    // One reading serves both the camera and the animation.
    renderFrame(readTickCount());
}
