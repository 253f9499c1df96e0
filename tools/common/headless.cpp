// headless.cpp -- one program's frame drawn without a window
#include "common/headless.h"

#include <GL/gl.h>
#include <time.h>

#include <chrono>

#include "messages/messages.h"
#include "shell/offscreen.h"
#include "shell/shell.h"

bool openHeadless(const FrameRequest& request, std::string& error)
{
    // The scene the request names, and the shell's services over the offscreen platform.
    renderer.hooks = FrameHooks{sceneHooksOf(request.scene), shellServices};
    renderer.scene = &scene;
    renderer.sampler = &sampler;
    setOffscreenTicks(request.tick);
    // The set-up sizes the store for the trace size in force.
    selectTraceSize(renderer.settings, request.traceSize);
    int messagesBefore = offscreenMessageCount();
    if (!openRenderWindow(messageText(Message::windowCaption), request.windowWidth,
                          request.windowHeight, startColourBits, 0)) {
        if (offscreenMessageCount() != messagesBefore)
            error.clear();
        else if (!offscreenFailure().empty())
            error = offscreenFailure();
        else
            error = messageText(Message::noOffscreenContext);
        return false;
    }
    applyFrameSettings(request);
    return true;
}

void applyFrameSettings(const FrameRequest& request)
{
    selectTraceSize(renderer.settings, request.traceSize);
    changeRenderSettings(renderer.settings, renderer.settings.resolutionIndex, request.gridStep,
                         request.samplePoints, request.objectRects);
    renderer.scene->lightCount = request.lightCount;
    applyDisplayMapping(renderer, windowState, windowState.width, windowState.height);
}

static double millisecondsBetween(std::chrono::steady_clock::time_point start,
                                  std::chrono::steady_clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// CPU time of the whole process: the sampling threads', while OpenGL's software rasteriser
// works on threads of its own only while clearing and drawing.
double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

FrameTimes renderHeadlessFrame(uint32_t tick)
{
    setOffscreenTicks(tick);
    auto begun = std::chrono::steady_clock::now();
    clearFrame();
    beginFrame(renderer, tick);
    // Nothing waits for the clear: the rasteriser clears as it draws the frame's other
    // commands, as in the programs, and its threads do not run beside the sampling.
    auto start = std::chrono::steady_clock::now();
    double cpuStart = processCpuMilliseconds();
    sampleFrame(renderer);
    double cpuEnd = processCpuMilliseconds();
    auto sampled = std::chrono::steady_clock::now();
    const Mesh mesh = frameMesh(*renderer.sampler);
    fillFramePicture(renderer, mesh);
    auto filled = std::chrono::steady_clock::now();
    uploadFramePicture(renderer);
    auto uploaded = std::chrono::steady_clock::now();
    drawFramePicture(renderer, mesh);
    drawFrameOverlays(renderer);
    glFinish();
    auto drawn = std::chrono::steady_clock::now();
    FrameTimes times;
    times.samplingMs = millisecondsBetween(start, sampled);
    times.drawingMs = millisecondsBetween(sampled, drawn);
    // The mesh path has no fill or upload: what its empty steps took goes to the drawing.
    const bool image = renderer.pathInForce == imagePath;
    times.fillMs = image ? millisecondsBetween(sampled, filled) : 0.0;
    times.uploadMs = image ? millisecondsBetween(filled, uploaded) : 0.0;
    times.drawMs = image ? millisecondsBetween(uploaded, drawn) : times.drawingMs;
    times.samplingCpuMs = cpuEnd - cpuStart;
    times.frameMs = millisecondsBetween(begun, drawn);
    return times;
}

bool readHeadlessFrame(RgbaImage& image, std::string& error)
{
    return readOffscreenPixels(image.width, image.height, image.pixels, error);
}

void closeHeadless()
{
    closeRenderWindow();
}
