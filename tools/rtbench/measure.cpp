// measure.cpp -- one benchmark frame: counts, times, the rays replayed alone, the mesh kept
#include "rtbench/measure.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "frame/frame.h"

namespace {

struct TracedPixel {
    int column, row;
    int sampleNumber;  // its slot in the store
};

// Scratch of the replay, grown once to the largest frame and then reused.
std::vector<TracedPixel> tracedPixels;
std::vector<int32_t> replayColumns;
std::vector<int32_t> replayRows;
std::vector<Sample> replayedSamples;

// The presentation floor's picture and texture, made anew in each rendering context.
FrameImage floorImage;

bool sameSample(const Sample& a, const Sample& b)
{
    return a.signature == b.signature && std::memcmp(&a.colour, &b.colour, sizeof a.colour) == 0;
}

bool sameCounts(const RayCounters& a, const RayCounters& b)
{
    return a.primaryRays == b.primaryRays && a.raysTotal == b.raysTotal &&
           a.shadowRays == b.shadowRays;
}

// The largest power of two that divides n (0: all of them).
int lowestBit(int n)
{
    return n == 0 ? 1 << 30 : n & -n;
}

// The frame's traced pixels in the batches the sampler traces them in, as far as the store
// shows them: each row of grid points, then for each row of cells its points of each size of
// step, in the order of their slots (where the sampler traced them, one thread sampling).
std::vector<int> replayBatches(int gridStep, std::vector<TracedPixel>& pixels)
{
    std::vector<TracedPixel> gridPoints, others;
    for (const TracedPixel& pixel : pixels)
        (pixel.column % gridStep == 0 && pixel.row % gridStep == 0 ? gridPoints : others)
            .push_back(pixel);
    std::vector<int> batchEnds;
    pixels = gridPoints;
    for (size_t k = 1; k <= pixels.size(); ++k)
        if (k == pixels.size() || pixels[k].row != pixels[k - 1].row)
            batchEnds.push_back(static_cast<int>(k));
    // The rows of cells follow each other in the slots. A midpoint on the border of two of
    // them goes with the row whose points come before it, which made it but for the first
    // point of a row.
    size_t first = 0;
    int band = -1;
    while (first < others.size()) {
        size_t end = first;
        for (; end < others.size(); ++end) {
            const int row = others[end].row;
            const int above = (row - 1) / gridStep;
            const int below = row / gridStep;
            if (band != above && band != below) {
                if (end > first)
                    break;
                band = above;
            }
        }
        for (int h = gridStep / 2; h >= 1; h /= 2) {
            for (size_t k = first; k < end; ++k) {
                const TracedPixel& pixel = others[k];
                if (std::min(lowestBit(pixel.column), lowestBit(pixel.row)) == h)
                    pixels.push_back(pixel);
            }
            if (batchEnds.empty() || batchEnds.back() != static_cast<int>(pixels.size()))
                batchEnds.push_back(static_cast<int>(pixels.size()));
        }
        first = end;
    }
    return batchEnds;
}

// Traces the rays the sampler traced again, in its batches, from empty shadow caches as the
// frame had them, on this thread, with nothing but the tracing timed (the primary rays'
// directions are the tracer's work): everything else the sampler does is its bookkeeping.
// The samples and counts must come out as the frame's; the cache hits are not compared,
// since they follow the order of the rays in a batch, which the store does not keep exactly.
void replayRays(FrameFigures& figures, int gridStep)
{
    const SampleStore& store = sampleStoreOf(*renderer.sampler);
    tracedPixels.clear();
    for (int slot = 0; slot < store.slotsUsed; ++slot) {
        const int32_t* position = &store.vertexPositions[positionComponents * slot];
        if (position[0] < 0 || !store.traced[slot])
            continue;
        tracedPixels.push_back(TracedPixel{position[0], position[1], slot});
    }
    const std::vector<int> batchEnds = replayBatches(gridStep, tracedPixels);
    const size_t count = tracedPixels.size();
    if (replayedSamples.size() < count) {
        replayedSamples.resize(count);
        replayColumns.resize(count);
        replayRows.resize(count);
    }
    for (size_t k = 0; k < count; ++k) {
        replayColumns[k] = tracedPixels[k].column;
        replayRows[k] = tracedPixels[k].row;
    }

    TraceState replay;
    replay.scene = renderer.scene;
    replay.packed = framePackedScene(*renderer.sampler);
    replay.counters.primaryRays = static_cast<int>(count);
    double start = processCpuMilliseconds();
    int batchStart = 0;
    for (int end : batchEnds) {
        tracePixels(replay, renderer.camera, end - batchStart, &replayColumns[batchStart],
                    &replayRows[batchStart], &replayedSamples[batchStart]);
        batchStart = end;
    }
    figures.raysAloneCpuMs = processCpuMilliseconds() - start;

    bool same = sameCounts(replay.counters, figures.rays);
    for (size_t k = 0; same && k < count; ++k)
        same = sameSample(replayedSamples[k], store.pool[tracedPixels[k].sampleNumber]);
    figures.replayMatches = same;
}

}  // namespace

FrameFigures measureFrame(const FrameRequest& request, uint32_t tick)
{
    applyFrameSettings(request);
    // Unmeasured: in the program the frame before looks almost the same, so the store's reset
    // clears as much as this frame will set, and the caches hold what a frame's drawing left.
    forgetShadowCaches(*renderer.sampler);
    renderHeadlessFrame(tick);

    forgetShadowCaches(*renderer.sampler);
    FrameFigures figures;
    figures.tick = tick;
    figures.times = renderHeadlessFrame(tick);
    figures.rays = renderer.rayCounters;
    const SampleStore& store = sampleStoreOf(*renderer.sampler);
    figures.samples = store.samplesUsed;
    figures.quads = store.quadIndexCount / cornersPerQuad;
    replayRays(figures, request.gridStep);
    return figures;
}

bool beginPresentationFloor(int width, int height)
{
    beginImageContext(floorImage);
    if (!sizeFrameImage(floorImage, width, height, 0, 0))
        return false;
    // Any picture costs the same to show; this one varies from pixel to pixel, as a frame does.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            floorImage.pixels[static_cast<size_t>(y) * width + x] =
                (static_cast<uint32_t>(x) * 0x010203u ^ static_cast<uint32_t>(y) * 0x030201u) &
                0xffffffu;
    measurePresentationFloor();
    return true;
}

PresentationFloor measurePresentationFloor()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double cpuStart = processCpuMilliseconds();
    uploadFrameImage(floorImage);
    const auto uploaded = Clock::now();
    drawFrameImage(floorImage);
    glFinish();
    const auto shown = Clock::now();
    PresentationFloor floor;
    floor.uploadMs = std::chrono::duration<double, std::milli>(uploaded - start).count();
    floor.wholeMs = std::chrono::duration<double, std::milli>(shown - start).count();
    floor.cpuMs = processCpuMilliseconds() - cpuStart;
    return floor;
}

void keepMesh(KeptMesh& mesh)
{
    const Mesh frame = frameMesh(*renderer.sampler);
    const SampleStore& store = sampleStoreOf(*renderer.sampler);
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
    const Resolution& trace = request.traceSize;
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
