// camera.cpp -- the directions of a row of pixels, and the view projection, from a point of
// the scene back to trace pixels
#include "trace/camera.h"

#include <emmintrin.h>

// pixelDirection and normalise in four lanes: the same operations in the same order, SSE's
// square root and division being IEEE's as the scalar ones are.
static void unitDirectionsOf4(const Camera& view, __m128 columns, __m128 row, __m128 out[3])
{
    const float base[3] = {view.baseDirection.x, view.baseDirection.y, view.baseDirection.z};
    const float across[3] = {view.columnStep.x, view.columnStep.y, view.columnStep.z};
    const float down[3] = {view.rowStep.x, view.rowStep.y, view.rowStep.z};
    for (int a = 0; a < 3; a++)
        out[a] = _mm_add_ps(_mm_add_ps(_mm_set1_ps(base[a]), _mm_mul_ps(_mm_set1_ps(across[a]), columns)),
                            _mm_mul_ps(_mm_set1_ps(down[a]), row));
    const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(out[0], out[0]), _mm_mul_ps(out[1], out[1])),
                                _mm_mul_ps(out[2], out[2]));
    // Where q is not above zero the vector is left as it is.
    const __m128 scaled = _mm_cmpgt_ps(q, _mm_setzero_ps());
    const __m128 f = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(q));
    for (int a = 0; a < 3; a++)
        out[a] = _mm_or_ps(_mm_and_ps(scaled, _mm_mul_ps(out[a], f)), _mm_andnot_ps(scaled, out[a]));
}

void unitPixelDirections(const Camera& view, int row, int firstColumn, int columnStep,
                         int count, Vec3* out)
{
    const __m128 rowLanes = _mm_set1_ps(static_cast<float>(row));
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const int c = firstColumn + k * columnStep;
        const __m128 columns =
            _mm_cvtepi32_ps(_mm_setr_epi32(c, c + columnStep, c + 2 * columnStep, c + 3 * columnStep));
        __m128 d[3];
        unitDirectionsOf4(view, columns, rowLanes, d);
        alignas(16) float x[4], y[4], z[4];
        _mm_store_ps(x, d[0]);
        _mm_store_ps(y, d[1]);
        _mm_store_ps(z, d[2]);
        for (int lane = 0; lane < 4; lane++)
            out[k + lane] = Vec3{x[lane], y[lane], z[lane]};
    }
    for (; k < count; k++)
        out[k] = unitPixelDirection(view, firstColumn + k * columnStep, row);
}

Vec3 viewSpace(const Camera& view, const Vec3& point)
{
    Vec3 d = subtract(point, view.eye);
    return Vec3{dot(d, view.right), dot(d, view.up), dot(d, view.forward)};
}

// The half sizes are whole: every trace resolution has even sides.
float projectColumn(const Camera& view, const Vec3& viewPoint)
{
    return ((viewPoint.x * (1.0f / viewPoint.z)) / view.tanHalfFovX + 1.0f) *
           static_cast<float>(view.traceWidth / 2);
}

float projectRow(const Camera& view, const Vec3& viewPoint)
{
    return ((viewPoint.y * (1.0f / viewPoint.z)) / view.tanHalfFovY + 1.0f) *
           static_cast<float>(view.traceHeight / 2);
}
