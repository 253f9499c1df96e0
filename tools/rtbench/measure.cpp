// measure.cpp -- one benchmark frame: counts, times, the rays replayed alone, the mesh kept
#include "tools/rtbench/measure.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/frame.h"

namespace {

struct TracedPixel {
    int column, row;
    int sampleNumber;  // its slot in the store
    Ray ray;           // the primary ray, built as the sampler builds it
};

// Scratch of the replay, grown once to the largest frame and then reused.
std::vector<TracedPixel> tracedPixels;
std::vector<Sample> replayedSamples;

bool sameSample(const Sample& a, const Sample& b)
{
    return a.signature == b.signature && std::memcmp(&a.colour, &b.colour, sizeof a.colour) == 0;
}

bool sameCounts(const RayCounters& a, const RayCounters& b, bool cacheHitsToo)
{
    return a.primaryRays == b.primaryRays && a.raysTotal == b.raysTotal &&
           a.shadowRays == b.shadowRays &&
           (!cacheHitsToo || a.shadowCacheHits == b.shadowCacheHits);
}

// Traces the rays the sampler traced again, in the order of their slots (the order they
// were traced when one thread sampled), from empty shadow caches as the frame had them, on
// this thread, with nothing but traceRay timed: everything else the sampler does, building the
// primary rays included, is its bookkeeping. The counts and samples must come out as the
// frame's; with several threads, each with its own caches, the cache hits may differ.
void replayRays(FrameFigures& figures)
{
    const SampleStore& store = sampleStore;
    tracedPixels.clear();
    for (int slot = 0; slot < store.slotsUsed; ++slot) {
        const int32_t* position = &store.vertexPositions[positionComponents * slot];
        if (position[0] < 0 || !store.traced[slot])
            continue;
        const Ray ray = primaryRayThrough(renderer.camera, position[0], position[1]);
        tracedPixels.push_back(TracedPixel{position[0], position[1], slot, ray});
    }
    if (replayedSamples.size() < tracedPixels.size())
        replayedSamples.resize(tracedPixels.size());

    TraceState replay;
    replay.scene = frameTraceScene();
    replay.counters.primaryRays = static_cast<int>(tracedPixels.size());
    double start = processCpuMilliseconds();
    for (size_t k = 0; k < tracedPixels.size(); ++k) {
        TracedPixel& pixel = tracedPixels[k];
        traceRay(replay, pixel.ray, replayedSamples[k], 0, pixel.column, pixel.row);
    }
    figures.raysAloneCpuMs = processCpuMilliseconds() - start;

    bool same = sameCounts(replay.counters, figures.rays, samplingThreadCount() == 1);
    for (size_t k = 0; same && k < tracedPixels.size(); ++k)
        same = sameSample(replayedSamples[k], store.pool[tracedPixels[k].sampleNumber]);
    figures.replayMatches = same;
}

}  // namespace

FrameFigures measureFrame(const FrameRequest& request, uint32_t tick)
{
    applyFrameSettings(request);
    // Unmeasured: in the program the frame before looks almost the same, so the store's reset
    // clears as much as this frame will set, and the caches hold what a frame's drawing left.
    forgetShadowCaches();
    renderHeadlessFrame(tick);

    forgetShadowCaches();
    FrameFigures figures;
    figures.tick = tick;
    figures.times = renderHeadlessFrame(tick);
    figures.rays = renderer.rayCounters;
    figures.samples = sampleStore.samplesUsed;
    figures.quads = sampleStore.quadIndexCount / cornersPerQuad;
    replayRays(figures);
    return figures;
}

void keepMesh(KeptMesh& mesh)
{
    const Mesh frame = frameMesh();
    const SampleStore& store = sampleStore;
    mesh.positions.assign(frame.positions, frame.positions + positionComponents * store.slotsUsed);
    mesh.colours.assign(frame.colours, frame.colours + colourComponents * store.slotsUsed);
    mesh.quadIndices.assign(frame.quadIndices, frame.quadIndices + frame.quadIndexCount);
}

void drawKeptMesh(const KeptMesh& mesh)
{
    clearFrame();
    drawFrame(renderer, Mesh{mesh.positions.data(), mesh.colours.data(), mesh.quadIndices.data(),
                             static_cast<int>(mesh.quadIndices.size()),
                             static_cast<int>(mesh.positions.size() / positionComponents)});
    glFinish();
}

// Window pixels whose centres lie strictly inside [first, last] trace pixels, for a mapping
// that puts trace pixel x at (x + shift) * windowSide / traceSide.
static void windowSpan(int first, int last, int shift, int traceSide, int windowSide,
                       int& start, int& count)
{
    double scale = static_cast<double>(windowSide) / traceSide;
    double low = (first + shift) * scale;
    double high = (last + shift) * scale;
    int begin = static_cast<int>(std::floor(low - 0.5)) + 1;
    int end = static_cast<int>(std::ceil(high - 0.5)) - 1;
    begin = std::max(begin, 0);
    end = std::min(end, windowSide - 1);
    start = begin;
    count = std::max(end - begin + 1, 0);
}

PixelRect meshWindowRect(const FrameRequest& request)
{
    const Resolution& trace = resolutionTable[request.resolutionIndex];
    int step = request.gridStep;
    int shift = step / 2;  // the display mapping's half grid step
    int lastColumn = (trace.width - 1) / step * step;
    int lastRow = (trace.height - 1) / step * step;
    PixelRect rect{};
    windowSpan(0, lastColumn, shift, trace.width, request.windowWidth, rect.x, rect.width);
    int bottom = 0;
    windowSpan(0, lastRow, shift, trace.height, request.windowHeight, bottom, rect.height);
    rect.y = request.windowHeight - bottom - rect.height;
    return rect;
}
