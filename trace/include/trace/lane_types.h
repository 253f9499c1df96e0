// lane_types.h -- the lane types every SIMD kernel is written over: one lane, four (SSE2) or
// eight (AVX2). The tracer's packets and searches and the drawing's fill use the same ones.
//
// Everything here, like everything the lane units compile, lies in an anonymous namespace:
// each unit keeps its own copies, so that no function of an AVX2 unit can stand in for
// another unit's and run AVX2 instructions on a processor without them.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace {

// A lane type names its width and its vectors: Floats, Ints (32-bit integers) and Masks (Ints
// whose lanes have all bits set or none), on which GCC's vector arithmetic works as on single
// values, lane by lane, in every compiler we build with. It offers what that arithmetic does
// not: broadcasts of a float or an integer (splat), square roots (IEEE's, as the scalar one),
// the lanes' sign bits as an int (lane 0 in bit 0), a choice by mask and Ints as Floats. A
// kernel adds what only it needs in a lane type of its own built on one of these.
struct Lanes1 {
    static constexpr int width = 1;
    typedef float Floats __attribute__((vector_size(4)));
    typedef int32_t Ints __attribute__((vector_size(4)));
    using Masks = Ints;
    static Floats splat(float v) { return Floats{v}; }
    static Ints splat(int32_t v) { return Ints{v}; }
    static Floats root(Floats v) { return Floats{_mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(v[0])))}; }
    static int signs(Masks m) { return static_cast<int>(static_cast<uint32_t>(m[0]) >> 31); }
    static int signs(Floats v) { return signs((Masks)v); }
    static Masks select(Masks m, Masks yes, Masks no) { return (m & yes) | (~m & no); }
    static Floats select(Masks m, Floats yes, Floats no)
    {
        return (Floats)select(m, (Masks)yes, (Masks)no);
    }
    static Floats toFloats(Ints m) { return Floats{static_cast<float>(m[0])}; }
};

struct Lanes4 {
    static constexpr int width = 4;
    using Floats = __m128;
    typedef int32_t Ints __attribute__((vector_size(16)));
    using Masks = Ints;
    static Floats splat(float v) { return _mm_set1_ps(v); }
    static Ints splat(int32_t v) { return (Ints)_mm_set1_epi32(v); }
    static Floats root(Floats v) { return _mm_sqrt_ps(v); }
    static int signs(Floats v) { return _mm_movemask_ps(v); }
    static int signs(Masks m) { return _mm_movemask_ps((__m128)m); }
    static Floats select(Masks m, Floats yes, Floats no)
    {
        return _mm_or_ps(_mm_and_ps((__m128)m, yes), _mm_andnot_ps((__m128)m, no));
    }
    static Masks select(Masks m, Masks yes, Masks no) { return (m & yes) | (~m & no); }
    static Floats toFloats(Ints m) { return _mm_cvtepi32_ps((__m128i)m); }
    // The smallest and largest lane; not-a-number lanes may or may not take part.
    static float lowest(Floats v)
    {
        v = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtss_f32(_mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))));
    }
    static float highest(Floats v)
    {
        v = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtss_f32(_mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))));
    }
};

// Only in a unit compiled for AVX2.
#ifdef __AVX2__
struct Lanes8 {
    static constexpr int width = 8;
    using Floats = __m256;
    typedef int32_t Ints __attribute__((vector_size(32)));
    using Masks = Ints;
    static Floats splat(float v) { return _mm256_set1_ps(v); }
    static Ints splat(int32_t v) { return (Ints)_mm256_set1_epi32(v); }
    static Floats root(Floats v) { return _mm256_sqrt_ps(v); }
    static int signs(Floats v) { return _mm256_movemask_ps(v); }
    static int signs(Masks m) { return _mm256_movemask_ps((__m256)m); }
    static Floats select(Masks m, Floats yes, Floats no)
    {
        return _mm256_blendv_ps(no, yes, (__m256)m);
    }
    static Masks select(Masks m, Masks yes, Masks no)
    {
        return (Masks)_mm256_blendv_epi8((__m256i)no, (__m256i)yes, (__m256i)m);
    }
    static Floats toFloats(Ints m) { return _mm256_cvtepi32_ps((__m256i)m); }
    static float lowest(Floats v)
    {
        return Lanes4::lowest(_mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1)));
    }
    static float highest(Floats v)
    {
        return Lanes4::highest(_mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1)));
    }
};
#endif

}  // namespace
