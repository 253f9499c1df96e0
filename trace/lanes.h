// lanes.h -- vectors of lanes for the shapes' hit tests and the packed scene's searches: one
// lane (the objects' own operations), four (SSE2) or eight (AVX2) (internal to trace/)
//
// Everything here, like everything the lane units compile, lies in an anonymous namespace:
// each unit keeps its own copies, so that no function of the AVX2 unit can stand in for
// another unit's and run AVX2 instructions on a processor without them.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "trace/vec3.h"

namespace {

// A lane type names its vectors of floats and of masks (each lane all bits set or none), on
// which GCC's vector arithmetic works as on single floats, lane by lane, in every compiler we
// build with; it offers what that arithmetic does not: broadcasts, square roots (IEEE's, as
// the scalar one), the lanes' sign bits as an int (lane 0 in bit 0) and a choice by mask.
struct Lanes1 {
    static constexpr int width = 1;
    typedef float Floats __attribute__((vector_size(4)));
    typedef int32_t Masks __attribute__((vector_size(4)));
    static Floats splat(float v) { return Floats{v}; }
    static Masks splatMask(int32_t v) { return Masks{v}; }
    static Floats root(Floats v) { return Floats{_mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(v[0])))}; }
    static int signs(Masks m) { return static_cast<int>(static_cast<uint32_t>(m[0]) >> 31); }
    static int signs(Floats v) { return signs((Masks)v); }
    static Masks select(Masks m, Masks yes, Masks no) { return (m & yes) | (~m & no); }
    static Floats select(Masks m, Floats yes, Floats no)
    {
        return (Floats)select(m, (Masks)yes, (Masks)no);
    }
    static Floats toFloats(Masks m) { return Floats{static_cast<float>(m[0])}; }
};

struct Lanes4 {
    static constexpr int width = 4;
    using Floats = __m128;
    typedef int32_t Masks __attribute__((vector_size(16)));
    static Floats splat(float v) { return _mm_set1_ps(v); }
    static Masks splatMask(int32_t v) { return (Masks)_mm_set1_epi32(v); }
    static Floats root(Floats v) { return _mm_sqrt_ps(v); }
    static int signs(Floats v) { return _mm_movemask_ps(v); }
    static int signs(Masks m) { return _mm_movemask_ps((__m128)m); }
    static Floats select(Masks m, Floats yes, Floats no)
    {
        return _mm_or_ps(_mm_and_ps((__m128)m, yes), _mm_andnot_ps((__m128)m, no));
    }
    static Masks select(Masks m, Masks yes, Masks no) { return (m & yes) | (~m & no); }
    static Floats toFloats(Masks m) { return _mm_cvtepi32_ps((__m128i)m); }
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
    typedef int32_t Masks __attribute__((vector_size(32)));
    static Floats splat(float v) { return _mm256_set1_ps(v); }
    static Masks splatMask(int32_t v) { return (Masks)_mm256_set1_epi32(v); }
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
    static Floats toFloats(Masks m) { return _mm256_cvtepi32_ps((__m256i)m); }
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

template <class L>
constexpr int allLanes = (1 << L::width) - 1;

// The lanes of a bit set (lane 0 in bit 0) as a mask, the inverse of signs.
template <class L>
typename L::Masks laneMask(int bits)
{
    using Masks = typename L::Masks;
    Masks lane;
    for (int k = 0; k < L::width; k++)
        lane[k] = 1 << k;
    return (L::splatMask(bits) & lane) != L::splatMask(0);
}

// The lanes whose sign bit is set, as a mask: -0 and a not-a-number with its sign bit too.
template <class L>
typename L::Masks signMask(typename L::Floats value)
{
    return (typename L::Masks)value < L::splatMask(0);
}

// Lanes from memory, where they need not be aligned: a group of objects may start anywhere.
template <class Vector, class T>
Vector load(const T* from)
{
    Vector v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <class Vector, class T>
void store(T* to, Vector v)
{
    std::memcpy(to, &v, sizeof v);
}

// A point or a direction in lanes: the same one in every lane, or one per lane.
template <class L>
struct Vec3Lanes {
    typename L::Floats axis[3];
};

template <class L>
Vec3Lanes<L> splatVec3(const Vec3& v)
{
    return Vec3Lanes<L>{{L::splat(v.x), L::splat(v.y), L::splat(v.z)}};
}

// From three arrays of floats, one per axis, at index at.
template <class L, int N>
Vec3Lanes<L> loadVec3(const float (&arrays)[3][N], int at)
{
    using Floats = typename L::Floats;
    return Vec3Lanes<L>{{load<Floats>(arrays[0] + at), load<Floats>(arrays[1] + at),
                         load<Floats>(arrays[2] + at)}};
}

// dot and subtract of vec3.h, lane by lane, in the same order.
template <class L>
typename L::Floats dotLanes(const Vec3Lanes<L>& a, const Vec3Lanes<L>& b)
{
    return a.axis[0] * b.axis[0] + a.axis[1] * b.axis[1] + a.axis[2] * b.axis[2];
}

template <class L>
Vec3Lanes<L> subtractLanes(const Vec3Lanes<L>& a, const Vec3Lanes<L>& b)
{
    return Vec3Lanes<L>{{a.axis[0] - b.axis[0], a.axis[1] - b.axis[1], a.axis[2] - b.axis[2]}};
}

// A value in one lane, and back, as the objects' own operations take them.
inline Lanes1::Floats oneLane(float v)
{
    return Lanes1::splat(v);
}

inline Vec3Lanes<Lanes1> oneLane(const Vec3& v)
{
    return splatVec3<Lanes1>(v);
}

inline float onlyLane(Lanes1::Floats v)
{
    return v[0];
}

inline int32_t onlyLane(Lanes1::Masks m)
{
    return m[0];
}

inline Vec3 onlyLane(const Vec3Lanes<Lanes1>& v)
{
    return Vec3{v.axis[0][0], v.axis[1][0], v.axis[2][0]};
}

}  // namespace
