// pipeline.cpp -- frames in a pipeline: while the main thread shows a frame, the frame thread
// samples and fills the next on the sampling threads
//
// The frame step hands OpenGL everything of the frame it shows (the picture's upload or the
// mesh's arrays, the object rectangles, the help overlay) before the next frame is started:
// OpenGL takes its own copy of client memory at each call, so the store, the picture and the
// objects' rectangles may then be written for the next frame while the rasteriser draws the
// last one and the buffers are swapped. The frame thread plays the calling thread of the
// sampler and the fill; the main thread calls neither while it samples.
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "frame/frame.h"

// The frame thread and its hand-over: the main thread hands a frame over (handed), the frame
// thread samples it and says so (handed back to false). Never destroyed: the process may end
// by _exit or exit from anywhere while the thread sleeps.
struct FrameThread {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;  // the frame thread waits on it for a frame or the end
    std::condition_variable done;  // the main thread waits on it for the frame's end
    bool handed = false;
    bool stopping = false;
    Renderer* renderer = nullptr;
};

// The frame's sampling, then its picture's fill on the image path, into the frame ahead.
static void sampleAhead(Renderer& renderer)
{
    traceFrame(*renderer.sampler, *renderer.scene, renderer.camera, renderer.settings.gridStep,
               renderer.ahead.rayCounters);
    fillFramePicture(renderer, frameMesh(*renderer.sampler));
}

static void frameThreadLoop(FrameThread& frames)
{
    std::unique_lock<std::mutex> held(frames.lock);
    for (;;) {
        frames.wake.wait(held, [&] { return frames.handed || frames.stopping; });
        if (frames.stopping)
            return;
        held.unlock();
        sampleAhead(*frames.renderer);
        held.lock();
        frames.handed = false;
        frames.done.notify_one();
    }
}

bool startFramePipeline(Renderer& renderer)
{
    if (renderer.frameThread != nullptr)
        return true;
    FrameThread* frames = new FrameThread;
    frames->renderer = &renderer;
    try {
        frames->thread = std::thread(frameThreadLoop, std::ref(*frames));
    } catch (const std::system_error&) {
        delete frames;
        return false;
    }
    renderer.frameThread = frames;
    renderer.ahead.held = false;
    return true;
}

void awaitFrameAhead(Renderer& renderer)
{
    FrameThread* frames = renderer.frameThread;
    if (frames == nullptr)
        return;
    std::unique_lock<std::mutex> held(frames->lock);
    frames->done.wait(held, [&] { return !frames->handed; });
}

void stopFramePipeline(Renderer& renderer)
{
    FrameThread* frames = renderer.frameThread;
    if (frames == nullptr)
        return;
    awaitFrameAhead(renderer);
    {
        std::lock_guard<std::mutex> held(frames->lock);
        frames->stopping = true;
    }
    frames->wake.notify_one();
    frames->thread.join();
    delete frames;
    renderer.frameThread = nullptr;
    renderer.ahead.held = false;
}

void forgetFrameAhead(Renderer& renderer)
{
    renderer.ahead.held = false;
}

static bool sameSettings(const RenderSettings& a, const RenderSettings& b)
{
    return a.resolutionIndex == b.resolutionIndex && a.traceWidth == b.traceWidth &&
           a.traceHeight == b.traceHeight && a.gridStep == b.gridStep &&
           a.showSamplePoints == b.showSamplePoints && a.showObjectRects == b.showObjectRects &&
           a.extraSize.width == b.extraSize.width && a.extraSize.height == b.extraSize.height;
}

static bool sameMapping(const DisplayMapping& a, const DisplayMapping& b)
{
    return a.traceWidth == b.traceWidth && a.traceHeight == b.traceHeight &&
           a.shift == b.shift && a.windowWidth == b.windowWidth &&
           a.windowHeight == b.windowHeight;
}

// The frame ahead is what the loop without the pipeline would draw now at its tick: the same
// settings, lights, window, path and context.
static bool aheadShowable(const Renderer& renderer)
{
    const FrameAhead& ahead = renderer.ahead;
    return ahead.held && sameSettings(ahead.settings, renderer.settings) &&
           ahead.lightCount == renderer.scene->lightCount &&
           sameMapping(ahead.mapping, renderer.mapping) && ahead.path == renderer.pathInForce &&
           ahead.contextNumber == renderer.contextNumber;
}

// Starts the frame ahead at the tick: the camera and the animation, and what it is made with.
static void beginFrameAhead(Renderer& renderer, uint32_t tick)
{
    beginFrame(renderer, tick);
    FrameAhead& ahead = renderer.ahead;
    ahead.held = true;
    ahead.tick = tick;
    ahead.settings = renderer.settings;
    ahead.lightCount = renderer.scene->lightCount;
    ahead.mapping = renderer.mapping;
    ahead.path = renderer.pathInForce;
    ahead.contextNumber = renderer.contextNumber;
}

// The frame ahead, drawn: its counts become the ones the title gives.
static void showFrameAhead(Renderer& renderer)
{
    renderer.rayCounters = renderer.ahead.rayCounters;
    renderer.shownTick = renderer.ahead.tick;
    renderer.ahead.held = false;
    const Mesh mesh = frameMesh(*renderer.sampler);
    uploadFramePicture(renderer);
    drawFramePicture(renderer, mesh);
    drawFrameOverlays(renderer);
}

// The frame step's part after the key commands, with the frames in a pipeline.
void renderPipelinedFrame(Renderer& renderer)
{
    const FrameServices& services = renderer.hooks.services;
    if (!aheadShowable(renderer)) {
        beginFrameAhead(renderer, services.readTickCount());
        sampleAhead(renderer);
    }
    showFrameAhead(renderer);
    FrameThread& frames = *renderer.frameThread;
    beginFrameAhead(renderer, services.readTickCount());
    {
        std::lock_guard<std::mutex> held(frames.lock);
        frames.handed = true;
    }
    frames.wake.notify_one();
}
