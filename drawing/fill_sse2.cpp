// fill_sse2.cpp -- the quad fill four pixels at a time with SSE2, multiply and add apart as
// the rasteriser computes on a processor without FMA
#include <emmintrin.h>

#include <cstdint>

#include "trace/lane_types.h"

namespace {

// Four lanes, with what the fill needs beyond them.
struct Sse2Lanes : Lanes4 {
    static Ints laneIndices() { return (Ints)_mm_setr_epi32(0, 1, 2, 3); }
    static Ints laneMultiples(int32_t v) { return (Ints)_mm_setr_epi32(0, v, 2 * v, 3 * v); }
    static Ints add(Ints a, Ints b) { return (Ints)_mm_add_epi32((__m128i)a, (__m128i)b); }
    static Ints subtract(Ints a, Ints b) { return (Ints)_mm_sub_epi32((__m128i)a, (__m128i)b); }
    static Floats multiply(Floats a, Floats b) { return _mm_mul_ps(a, b); }
    static Floats multiplyAdd(Floats a, Floats b, Floats c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
    // The processor's conversion rounds to nearest even, as the rasteriser's does.
    static Ints roundToInt(Floats value) { return (Ints)_mm_cvtps_epi32(value); }
    static Masks notNegative(Ints a)
    {
        return (Masks)_mm_cmpgt_epi32((__m128i)a, _mm_set1_epi32(-1));
    }
    static Masks both(Masks a, Masks b) { return (Masks)_mm_and_si128((__m128i)a, (__m128i)b); }
    static Masks inRange(Ints x, int first, int last)
    {
        return (Masks)_mm_and_si128(_mm_cmpgt_epi32((__m128i)x, _mm_set1_epi32(first - 1)),
                                    _mm_cmplt_epi32((__m128i)x, _mm_set1_epi32(last + 1)));
    }
    static bool anySet(Masks m) { return _mm_movemask_epi8((__m128i)m) != 0; }
    // Saturating packs, as the rasteriser's: to 16 bits signed, then to bytes unsigned.
    static Ints packPixel(Ints red, Ints green, Ints blue)
    {
        const __m128i alpha = _mm_set1_epi32(255);
        const __m128i blueGreen = _mm_packs_epi32((__m128i)blue, (__m128i)green);  // b0..b3 g0..g3
        const __m128i redAlpha = _mm_packs_epi32((__m128i)red, alpha);    // r0..r3 a0..a3
        const __m128i bytes = _mm_packus_epi16(blueGreen, redAlpha);  // b g r a, 4 each
        // Interleave to b g r a per pixel.
        const __m128i bg = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 4));
        const __m128i ra = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 8), _mm_srli_si128(bytes, 12));
        return (Ints)_mm_unpacklo_epi16(bg, ra);
    }
    // Whole steps inside the row are blended in place; the rest pixel by pixel.
    static void storePixels(uint32_t* row, int x, Ints pixels, Masks covered, int width)
    {
        if (x + Lanes4::width <= width) {
            __m128i* at = reinterpret_cast<__m128i*>(row + x);
            const __m128i held = _mm_loadu_si128(at);
            _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128((__m128i)covered, (__m128i)pixels),
                                              _mm_andnot_si128((__m128i)covered, held)));
            return;
        }
        alignas(16) uint32_t values[Lanes4::width];
        alignas(16) int32_t masks[Lanes4::width];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), (__m128i)pixels);
        _mm_store_si128(reinterpret_cast<__m128i*>(masks), (__m128i)covered);
        for (int k = 0; k < Lanes4::width && x + k < width; k++)
            if (masks[k] != 0)
                row[x + k] = values[k];
    }
};

}  // namespace

#include "fill_kernel.h"

const FillKernels sse2Fill = {workOutVertices, workOutQuadRows, fillBand<Sse2Lanes>};
