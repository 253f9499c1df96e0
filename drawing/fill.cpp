// fill.cpp -- the image path's arithmetic outside the kernels: the mapping in the
// rasteriser's numbers, the sample points, and which fill the processor runs
#include "fill.h"

#include "fill_kernel.h"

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
    t.turnRows = rowsFromTop;
    t.fused = fused;
    return t;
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
        const int imageRow = t.turnRows ? t.height - 1 - y : y;
        __atomic_store_n(&work.pixels[static_cast<size_t>(imageRow) * t.width + x], yellow,
                         __ATOMIC_RELAXED);
    }
}

// The processor's answers are asked once, by the first caller; the statics' initialisation
// is thread-safe and nothing writes them after.
bool processorFusesMultiplyAdd()
{
    static const bool fused = __builtin_cpu_supports("fma");
    return fused;
}

const FillKernels& fillKernelsForProcessor()
{
    static const FillKernels& chosen =
        __builtin_cpu_supports("avx2") && processorFusesMultiplyAdd() ? avx2Fill
        : processorFusesMultiplyAdd()                                  ? oneLaneFill
                                                                        : sse2Fill;
    return chosen;
}
