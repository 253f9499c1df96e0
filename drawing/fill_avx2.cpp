// fill_avx2.cpp -- the quad fill eight pixels at a time with AVX2 and fused multiply-adds,
// as the rasteriser computes on such a processor. Compiled with -mavx2 -mfma; reached only
// where the processor has both.
#include <immintrin.h>

#include <cstdint>

namespace {

// Supplies the eight-lane integer, float and mask operations through which the shared fill
// template steps edge functions, blends colours and stores pixels. Masks are integer vectors with
// each lane all ones or all zeros, so comparisons, blends and masked stores combine directly.
struct Avx2Lanes {
    static constexpr int lanes = 8;
    using Ints = __m256i;
    using Floats = __m256;
    using Mask = __m256i;

    static Ints splat(int32_t value) { return _mm256_set1_epi32(value); }
    static Floats splat(float value) { return _mm256_set1_ps(value); }
    static Ints laneIndices() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static Ints laneMultiples(int32_t v) { return _mm256_mullo_epi32(laneIndices(), splat(v)); }
    static Ints add(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
    static Ints subtract(Ints a, Ints b) { return _mm256_sub_epi32(a, b); }
    static Floats toFloat(Ints a) { return _mm256_cvtepi32_ps(a); }
    static Floats multiply(Floats a, Floats b) { return _mm256_mul_ps(a, b); }
    static Floats multiplyAdd(Floats a, Floats b, Floats c) { return _mm256_fmadd_ps(a, b, c); }
    // Rounds by the current rounding mode, by default to nearest even, so 2.5 gives 2. NaN and
    // values beyond 32 bits give INT32_MIN, which byte() then turns into 0.
    static Ints roundToInt(Floats value) { return _mm256_cvtps_epi32(value); }
    // Zero must pass: the edge bases are built so that zero still means covered.
    static Mask notNegative(Ints a) { return _mm256_cmpgt_epi32(a, _mm256_set1_epi32(-1)); }
    static Floats select(Mask m, Floats yes, Floats no)
    {
        return _mm256_blendv_ps(no, yes, _mm256_castsi256_ps(m));
    }
    static Mask both(Mask a, Mask b) { return _mm256_and_si256(a, b); }
    // Both ends are included though the comparisons are strict: 3 to 9 is tested as x > 2 and 10 >
    // x.
    static Mask inRange(Ints x, int first, int last)
    {
        return _mm256_and_si256(_mm256_cmpgt_epi32(x, _mm256_set1_epi32(first - 1)),
                                _mm256_cmpgt_epi32(_mm256_set1_epi32(last + 1), x));
    }
    static bool anySet(Mask m) { return !_mm256_testz_si256(m, m); }
    static Ints byte(Ints channel)
    {
        return _mm256_min_epi32(_mm256_max_epi32(channel, _mm256_setzero_si256()),
                                _mm256_set1_epi32(255));
    }
    // Channels are clamped before shifting, so none spills into its neighbour: 300, 128, -5 packs
    // to 0xFFFF8000.
    static Ints packPixel(Ints red, Ints green, Ints blue)
    {
        const __m256i pixel = _mm256_or_si256(_mm256_slli_epi32(byte(red), 16),
                                              _mm256_or_si256(_mm256_slli_epi32(byte(green), 8),
                                                              byte(blue)));
        return _mm256_or_si256(pixel, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    }
    // Masked lanes are neither read nor written, so lanes past the row's end are safe.
    static void storePixels(uint32_t* row, int x, Ints pixels, Mask covered, int width)
    {
        // With width 100 and x 96, only lanes 0 to 3 can be stored.
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(width - x), laneIndices());
        _mm256_maskstore_epi32(reinterpret_cast<int*>(row + x), _mm256_and_si256(covered, inside),
                               pixels);
    }
};

}  // namespace

#include "fill_kernel.h"

// The first two entries are plain scalar loops, compiled here with this unit's instruction set;
// only the band fill uses the lanes.
const FillKernels avx2Fill = {workOutVertices, workOutQuadRows, fillBand<Avx2Lanes>};
