// frame_step.cpp -- one frame step: statistics in the title, key commands, then the frame
#include <cstdio>

#include "frame/frame.h"
#include "messages/messages.h"
#include "internal.h"

// The title is rewritten once per this many frame steps, and the rate covers them.
constexpr int statsInterval = 20;

void updateStatistics(Renderer& renderer)
{
    if (renderer.frameCounter == statsInterval) {
        uint32_t tick = renderer.hooks.services.readTickCount();
        // Unsigned 32-bit subtraction stays right when the tick counter wraps.
        uint32_t elapsed = tick - renderer.lastStatsTime;
        renderer.lastStatsTime = tick;
        renderer.frameCounter = 0;

        float rate = static_cast<float>(statsInterval) / static_cast<float>(elapsed) * 1000.0f;
        const RayCounters& rays = renderer.rayCounters;
        char figures[5][64];
        std::snprintf(figures[0], sizeof figures[0], "%2.2f", static_cast<double>(rate));
        std::snprintf(figures[1], sizeof figures[1], "%d", rays.raysTotal);
        std::snprintf(figures[2], sizeof figures[2], "%d", rays.shadowRays);
        std::snprintf(figures[3], sizeof figures[3], "%d", rays.primaryRays);
        std::snprintf(figures[4], sizeof figures[4], "%d", rays.shadowCacheHits);
        char title[160];
        messageInto(title, sizeof title, Message::frameTitle,
                    {figures[0], figures[1], figures[2], figures[3], figures[4]});
        renderer.hooks.services.setWindowTitle(title);
    }
    ++renderer.frameCounter;
}

// True when the key's entry is set; the entry is cleared, as its command is carried out.
static bool takeKey(WindowState& window, int key)
{
    if (!window.keyDown[key])
        return false;
    window.keyDown[key] = false;
    return true;
}

static void changeGridStep(RenderSettings& s, int step)
{
    changeRenderSettings(s, s.resolutionIndex, step, s.showSamplePoints, s.showObjectRects);
}

static void changeResolution(Renderer& renderer, WindowState& window, int index)
{
    RenderSettings& s = renderer.settings;
    changeRenderSettings(s, index, s.gridStep, s.showSamplePoints, s.showObjectRects);
    applyDisplayMapping(renderer, window, window.width, window.height);
}

static void toggleOverlays(RenderSettings& s, bool samplePoints, bool objectRects)
{
    changeRenderSettings(s, s.resolutionIndex, s.gridStep, s.showSamplePoints != samplePoints,
                         s.showObjectRects != objectRects);
}

void applyKeyCommands(Renderer& renderer, WindowState& window)
{
    RenderSettings& settings = renderer.settings;
    if (window.keyDown[vkF1]) {
        // The box is modal; the entry is cleared only once it has been closed.
        renderer.hooks.services.showAboutBox(messageText(Message::aboutText));
        window.keyDown[vkF1] = false;
    }
    if (takeKey(window, 'F'))
        toggleOverlays(settings, true, false);
    if (takeKey(window, 'B'))
        toggleOverlays(settings, false, true);
    if (takeKey(window, vkUp)) {
        int step = settings.gridStep * 2;
        changeGridStep(settings, step > maxGridStep ? maxGridStep : step);
    }
    if (takeKey(window, vkDown)) {
        int step = settings.gridStep / 2;
        changeGridStep(settings, step < minGridStep ? minGridStep : step);
    }
    if (takeKey(window, 'H'))
        changeResolution(renderer, window, settings.resolutionIndex + 1);
    if (takeKey(window, 'L'))
        changeResolution(renderer, window, settings.resolutionIndex - 1);
    if (takeKey(window, 'X'))
        renderer.scene->lightCount = renderer.scene->lightCount == 2 ? 1 : 2;
}

void frameStep(Renderer& renderer, WindowState& window)
{
    updateStatistics(renderer);
    clearFrame();
    applyKeyCommands(renderer, window);
    if (renderer.frameThread != nullptr) {
        renderPipelinedFrame(renderer);
        return;
    }
    // One reading serves both the camera and the animation.
    renderFrame(renderer, renderer.hooks.services.readTickCount());
}
