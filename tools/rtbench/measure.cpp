// measure.cpp -- one benchmark frame: counts, times, the rays replayed alone, the mesh kept
#include "tools/rtbench/measure.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/camera.h"
#include "frame/frame.h"
#include "frame/settings.h"
#include "sampling/sampling.h"
#include "shell/shell.h"
#include "trace/trace.h"

namespace {

// The scene's set-up leaves every light without a last occluder.
void forgetShadowCaches()
{
    for (Light& light : lights)
        light.lastOccluder = nullptr;
}

// The largest power of two dividing v, at most the grid step; the grid step for 0.
int alignment(int v)
{
    return v == 0 ? gridStep : std::min(v & -v, gridStep);
}

bool sameSignature(const Sample* a, const Sample* b)
{
    return a->signature == b->signature;
}

// Did the last frame trace this pixel, or interpolate it? Grid points and cell centres are
// always traced; an edge midpoint only when the edge's two ends saw different things. The
// alignment of the column and the row tells which of these a pixel is and the cell's size.
bool wasTraced(int column, int row)
{
    int a = alignment(column);
    int b = alignment(row);
    if (a == b)
        return true;  // a grid point (both aligned to the grid step) or a centre
    if (a < b)        // midpoint of an edge along the row
        return !sameSignature(sampleAt(column - a, row), sampleAt(column + a, row));
    return !sameSignature(sampleAt(column, row - b), sampleAt(column, row + b));
}

struct TracedPixel {
    int column, row;
    int sampleNumber;  // position in samplePool, which is creation order
    Ray ray;           // the primary ray, built as the sampler builds it
};

// Scratch of the replay, grown once to the largest frame and then reused.
std::vector<TracedPixel> tracedPixels;
std::vector<Sample> replayedSamples;

bool sameSample(const Sample& a, const Sample& b)
{
    return a.signature == b.signature && std::memcmp(&a.colour, &b.colour, sizeof a.colour) == 0;
}

Ray primaryRay(int column, int row)
{
    return primaryRay(camera.eye, unitPixelDirection(column, row));
}

// Traces the frame's traced pixels again in creation order, from the shadow caches the frame
// started with, with nothing but traceRay timed: everything else the sampler does, building
// the primary rays included, is its bookkeeping. The counters and samples must come out as
// the frame's.
void replayRays(FrameFigures& figures)
{
    tracedPixels.clear();
    for (int i = 0; i < samplesUsed; ++i) {
        int column = vertexPositions[positionComponents * i];
        int row = vertexPositions[positionComponents * i + 1];
        if (wasTraced(column, row))
            tracedPixels.push_back(TracedPixel{column, row, i, primaryRay(column, row)});
    }
    if (replayedSamples.size() < tracedPixels.size())
        replayedSamples.resize(tracedPixels.size());

    forgetShadowCaches();
    resetRayCounters();
    primaryRays = static_cast<int>(tracedPixels.size());
    double start = processCpuMilliseconds();
    for (size_t k = 0; k < tracedPixels.size(); ++k) {
        TracedPixel& pixel = tracedPixels[k];
        traceRay(pixel.ray, replayedSamples[k], 0, pixel.column, pixel.row);
    }
    figures.raysAloneCpuMs = processCpuMilliseconds() - start;

    bool same = primaryRays == figures.primaryRays && raysTotal == figures.raysTotal &&
                shadowRays == figures.shadowRays && shadowCacheHits == figures.shadowCacheHits;
    for (size_t k = 0; same && k < tracedPixels.size(); ++k)
        same = sameSample(replayedSamples[k], samplePool[tracedPixels[k].sampleNumber]);
    figures.replayMatches = same;

    // Leave the counters as the frame left them.
    primaryRays = figures.primaryRays;
    raysTotal = figures.raysTotal;
    shadowRays = figures.shadowRays;
    shadowCacheHits = figures.shadowCacheHits;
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
    figures.primaryRays = primaryRays;
    figures.raysTotal = raysTotal;
    figures.shadowRays = shadowRays;
    figures.shadowCacheHits = shadowCacheHits;
    figures.samples = samplesUsed;
    figures.quads = quadIndexCount / cornersPerQuad;
    replayRays(figures);
    return figures;
}

void keepMesh(KeptMesh& mesh)
{
    mesh.positions.assign(vertexPositions, vertexPositions + positionComponents * vertexCount);
    mesh.colours.assign(vertexColours, vertexColours + colourComponents * vertexCount);
    mesh.quadIndices.assign(quadIndices, quadIndices + quadIndexCount);
}

void drawKeptMesh(const KeptMesh& mesh)
{
    // The store's arrays are the ones drawMesh hands to OpenGL; the next frame's reset
    // empties them again, since its touched list is untouched here.
    std::copy(mesh.positions.begin(), mesh.positions.end(), vertexPositions);
    std::copy(mesh.colours.begin(), mesh.colours.end(), vertexColours);
    std::copy(mesh.quadIndices.begin(), mesh.quadIndices.end(), quadIndices);
    quadIndexCount = static_cast<int>(mesh.quadIndices.size());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawFrame();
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
