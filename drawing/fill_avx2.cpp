// fill_avx2.cpp -- the quad fill eight pixels at a time with AVX2 and fused multiply-adds,
// as the rasteriser computes on such a processor. Compiled with -mavx2 -mfma; reached only
// where the processor has both.
#include <immintrin.h>

#include <cstdint>

#include "trace/lane_types.h"

namespace {

// Eight lanes, with what the fill needs beyond them.
struct Avx2Lanes : Lanes8 {
    static Ints laneIndices() { return (Ints)_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static Ints laneMultiples(int32_t v)
    {
        return (Ints)_mm256_mullo_epi32((__m256i)laneIndices(), _mm256_set1_epi32(v));
    }
    static Ints add(Ints a, Ints b) { return (Ints)_mm256_add_epi32((__m256i)a, (__m256i)b); }
    static Ints subtract(Ints a, Ints b) { return (Ints)_mm256_sub_epi32((__m256i)a, (__m256i)b); }
    static Floats multiply(Floats a, Floats b) { return _mm256_mul_ps(a, b); }
    static Floats multiplyAdd(Floats a, Floats b, Floats c) { return _mm256_fmadd_ps(a, b, c); }
    static Ints roundToInt(Floats value) { return (Ints)_mm256_cvtps_epi32(value); }
    static Masks notNegative(Ints a)
    {
        return (Masks)_mm256_cmpgt_epi32((__m256i)a, _mm256_set1_epi32(-1));
    }
    static Masks both(Masks a, Masks b) { return (Masks)_mm256_and_si256((__m256i)a, (__m256i)b); }
    static Masks inRange(Ints x, int first, int last)
    {
        return (Masks)_mm256_and_si256(_mm256_cmpgt_epi32((__m256i)x, _mm256_set1_epi32(first - 1)),
                                       _mm256_cmpgt_epi32(_mm256_set1_epi32(last + 1), (__m256i)x));
    }
    static bool anySet(Masks m) { return !_mm256_testz_si256((__m256i)m, (__m256i)m); }
    static __m256i byte(Ints channel)
    {
        return _mm256_min_epi32(_mm256_max_epi32((__m256i)channel, _mm256_setzero_si256()),
                                _mm256_set1_epi32(255));
    }
    static Ints packPixel(Ints red, Ints green, Ints blue)
    {
        const __m256i pixel = _mm256_or_si256(_mm256_slli_epi32(byte(red), 16),
                                              _mm256_or_si256(_mm256_slli_epi32(byte(green), 8),
                                                              byte(blue)));
        return (Ints)_mm256_or_si256(pixel, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    }
    // Masked lanes are neither read nor written, so lanes past the row's end are safe.
    static void storePixels(uint32_t* row, int x, Ints pixels, Masks covered, int width)
    {
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(width - x), (__m256i)laneIndices());
        _mm256_maskstore_epi32(reinterpret_cast<int*>(row + x),
                               _mm256_and_si256((__m256i)covered, inside), (__m256i)pixels);
    }
};

}  // namespace

#include "fill_kernel.h"

// The first two entries are plain scalar loops, compiled here with this unit's instruction set;
// only the band fill uses the lanes.
const FillKernels avx2Fill = {workOutVertices, workOutQuadRows, fillBand<Avx2Lanes>};
