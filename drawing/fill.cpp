// fill.cpp -- the image path's arithmetic outside the bands: the mapping in the rasteriser's
// numbers, each quad's rows, the sample points, and which fill the processor runs
#include "drawing/fill.h"

#include "drawing/fill_kernel.h"

FillTransform fillTransformFor(const DisplayMapping& mapping, bool rowsFromTop, bool fused)
{
    // The matrix as OpenGL composes it from the mapping's calls (applyMappingToOpenGL):
    // scale 2, translate -1/2, scale by the inverse trace size, translate by the shift.
    const float shift = static_cast<float>(mapping.shift);
    const float columnScale = 2.0f * (1.0f / static_cast<float>(mapping.traceWidth));
    const float rowScale = 2.0f * (1.0f / static_cast<float>(mapping.traceHeight));
    FillTransform t;
    t.columnScale = columnScale;
    t.columnOffset = columnScale * shift + -1.0f;
    t.rowScale = rowScale;
    t.rowOffset = rowScale * shift + -1.0f;
    // The viewport covers the framebuffer; a buffer whose rows count from the top gets the
    // y axis turned over.
    const float halfWidth = 0.5f * static_cast<float>(mapping.windowWidth);
    const float halfHeight = 0.5f * static_cast<float>(mapping.windowHeight);
    t.scaleX = halfWidth;
    t.translateX = halfWidth;
    t.scaleY = rowsFromTop ? -halfHeight : halfHeight;
    t.translateY = rowsFromTop ? static_cast<float>(mapping.windowHeight) - halfHeight : halfHeight;
    t.width = mapping.windowWidth;
    t.height = mapping.windowHeight;
    t.rowsFromTop = rowsFromTop;
    t.fused = fused;
    return t;
}

uint32_t quadRowsOf(const FillTransform& t, const Mesh& mesh, int quad)
{
    // The window's rows follow the trace rows, upwards or downwards: the quad's extreme trace
    // rows give its extreme window rows.
    const uint32_t* corners = &mesh.quadIndices[cornersPerQuad * quad];
    int32_t lowRow = INT32_MAX;
    int32_t highRow = INT32_MIN;
    for (int k = 0; k < cornersPerQuad; k++) {
        const int32_t row = mesh.positions[positionComponents * corners[k] + 1];
        lowRow = std::min(lowRow, row);
        highRow = std::max(highRow, row);
    }
    const int32_t atLow = snapped(windowRowOf(t, lowRow));
    const int32_t atHigh = snapped(windowRowOf(t, highRow));
    const int32_t low = std::min(atLow, atHigh);
    const int32_t high = std::max(atLow, atHigh);
    // A row more on each side: points the clipper makes on an edge may round past its ends.
    const int adjust = t.rowsFromTop ? 1 : 0;
    const int first = std::max(((low + adjust) >> subpixelBits) - 1, 0);
    const int last = std::min(((high - 1 + adjust) >> subpixelBits) + 1, t.height - 1);
    if (first > last)
        return emptyQuadRows;
    return static_cast<uint32_t>(first) | static_cast<uint32_t>(last) << 16;
}

void workOutVertices(const FillTransform& t, const Mesh& mesh, FillVertex* vertices, int first,
                     int end)
{
    for (int i = first; i < end; i++)
        vertices[i] = vertexOf(t, mesh, static_cast<uint32_t>(i)).at;
}

void plotSamplePoints(const FillWork& work, int firstQuad, int endQuad)
{
    const FillTransform& t = work.transform;
    const Mesh& mesh = *work.mesh;
    const int adjust = t.rowsFromTop ? 1 : 0;
    constexpr uint32_t yellow = 0xFFFFFF00u;
    for (int i = firstQuad * cornersPerQuad; i < endQuad * cornersPerQuad; i++) {
        const Vertex& v = work.vertices[mesh.quadIndices[i]];
        // Points beyond the view volume are dropped whole; a point of size 1 covers the
        // pixel its snapped position falls in.
        if (v.outside != 0)
            continue;
        const int x = roundToNearest(v.x * subpixelScale) >> subpixelBits;
        const int y = (roundToNearest(v.y * subpixelScale) - adjust) >> subpixelBits;
        if (x < 0 || y < 0 || x >= t.width || y >= t.height)
            continue;
        const int imageRow = t.rowsFromTop ? t.height - 1 - y : y;
        __atomic_store_n(&work.pixels[static_cast<size_t>(imageRow) * t.width + x], yellow,
                         __ATOMIC_RELAXED);
    }
}

bool processorFusesMultiplyAdd()
{
    static const bool fused = __builtin_cpu_supports("fma");
    return fused;
}

BandFill bandFillForProcessor()
{
    static const BandFill chosen = __builtin_cpu_supports("avx2") && processorFusesMultiplyAdd()
                                       ? fillBandAvx2
                                   : processorFusesMultiplyAdd() ? fillBandOneLane
                                                                 : fillBandSse2;
    return chosen;
}
