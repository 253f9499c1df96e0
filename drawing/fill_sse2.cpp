// fill_sse2.cpp -- the quad fill four pixels at a time with SSE2, multiply and add apart as
// the rasteriser computes on a processor without FMA
#include <emmintrin.h>

#include <cstdint>

namespace {

struct Sse2Lanes {
    static constexpr int lanes = 4;
    using Ints = __m128i;
    using Floats = __m128;
    using Mask = __m128i;

    static Ints splat(int32_t value) { return _mm_set1_epi32(value); }
    static Floats splat(float value) { return _mm_set1_ps(value); }
    static Ints laneIndices() { return _mm_setr_epi32(0, 1, 2, 3); }
    static Ints laneMultiples(int32_t v) { return _mm_setr_epi32(0, v, 2 * v, 3 * v); }
    static Ints add(Ints a, Ints b) { return _mm_add_epi32(a, b); }
    static Ints subtract(Ints a, Ints b) { return _mm_sub_epi32(a, b); }
    static Floats toFloat(Ints a) { return _mm_cvtepi32_ps(a); }
    static Floats multiply(Floats a, Floats b) { return _mm_mul_ps(a, b); }
    static Floats multiplyAdd(Floats a, Floats b, Floats c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    // The processor's conversion rounds to nearest even, as the rasteriser's does.
    static Ints roundToInt(Floats value) { return _mm_cvtps_epi32(value); }
    static Mask notNegative(Ints a) { return _mm_cmpgt_epi32(a, _mm_set1_epi32(-1)); }
    static Floats select(Mask m, Floats yes, Floats no)
    {
        const __m128 mask = _mm_castsi128_ps(m);
        return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
    }
    static Mask both(Mask a, Mask b) { return _mm_and_si128(a, b); }
    static Mask inRange(Ints x, int first, int last)
    {
        return _mm_and_si128(_mm_cmpgt_epi32(x, _mm_set1_epi32(first - 1)),
                             _mm_cmplt_epi32(x, _mm_set1_epi32(last + 1)));
    }
    static bool anySet(Mask m) { return _mm_movemask_epi8(m) != 0; }
    // Saturating packs, as the rasteriser's: to 16 bits signed, then to bytes unsigned.
    static Ints packPixel(Ints red, Ints green, Ints blue)
    {
        const __m128i alpha = _mm_set1_epi32(255);
        const __m128i blueGreen = _mm_packs_epi32(blue, green);  // b0..b3 g0..g3
        const __m128i redAlpha = _mm_packs_epi32(red, alpha);    // r0..r3 a0..a3
        const __m128i bytes = _mm_packus_epi16(blueGreen, redAlpha);  // b g r a, 4 each
        // Interleave to b g r a per pixel.
        const __m128i bg = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 4));
        const __m128i ra = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 8), _mm_srli_si128(bytes, 12));
        return _mm_unpacklo_epi16(bg, ra);
    }
    // Whole steps inside the row are blended in place; the rest pixel by pixel.
    static void storePixels(uint32_t* row, int x, Ints pixels, Mask covered, int width)
    {
        if (x + lanes <= width) {
            __m128i* at = reinterpret_cast<__m128i*>(row + x);
            const __m128i held = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(covered, pixels),
                                              _mm_andnot_si128(covered, held)));
            return;
        }
        alignas(16) uint32_t values[lanes];
        alignas(16) int32_t masks[lanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), pixels);
        _mm_store_si128(reinterpret_cast<__m128i*>(masks), covered);
        for (int k = 0; k < lanes && x + k < width; k++)
            if (masks[k] != 0)
                row[x + k] = values[k];
    }
};

}  // namespace

#include "fill_kernel.h"

const FillKernels sse2Fill = {workOutVertices, workOutQuadRows, fillBand<Sse2Lanes>};
