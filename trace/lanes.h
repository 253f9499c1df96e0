// lanes.h -- what the shapes' hit tests and the packed scene's searches add to the lane types
// of trace/lane_types.h: lane masks from bits, loads and stores, points in lanes, one lane and
// back (internal to trace/)
//
// Everything here, like everything the lane units compile, lies in an anonymous namespace:
// each unit keeps its own copies, so that no function of the AVX2 unit can stand in for
// another unit's and run AVX2 instructions on a processor without them.
#pragma once

#include <cstdint>
#include <cstring>

#include "trace/lane_types.h"
#include "trace/vec3.h"

namespace {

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
    return (L::splat(bits) & lane) != L::splat(0);
}

// The lanes whose sign bit is set, as a mask: -0 and a not-a-number with its sign bit too.
template <class L>
typename L::Masks signMask(typename L::Floats value)
{
    return (typename L::Masks)value < L::splat(0);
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
