// vec3.h -- the one numeric type of the tracer: a point, a direction or an RGB colour
#pragma once

struct Vec3 {
    float x, y, z;
};

// Every operation is inlined wherever it is used, in every build, and so never compiled out
// of line: a copy made in the unit compiled for AVX2 (trace/packed_avx2.cpp) could otherwise
// be the one the linker keeps for every caller. For the same reason the square root is the
// compiler's own, not std::sqrt (the same IEEE operation).

[[gnu::always_inline]] inline float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

[[gnu::always_inline]] inline Vec3 add(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

[[gnu::always_inline]] inline Vec3 subtract(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

[[gnu::always_inline]] inline Vec3 scale(const Vec3& v, float s)
{
    return Vec3{v.x * s, v.y * s, v.z * s};
}

// The component on axis 0 (x), 1 (y) or 2 (z).
[[gnu::always_inline]] inline float component(const Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Right-handed: cross((1,0,0), (0,1,0)) is (0,0,1).
[[gnu::always_inline]] inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

[[gnu::always_inline]] inline void addInPlace(Vec3& a, const Vec3& b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
}

[[gnu::always_inline]] inline void scaleInPlace(Vec3& v, float s)
{
    v.x *= s;
    v.y *= s;
    v.z *= s;
}

// Makes v unit length and returns the length it had. A zero vector, or one with a
// component that is not a number, is left as it is and gives 0.
[[gnu::always_inline]] inline float normalise(Vec3& v)
{
    float q = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(q > 0.0f))
        return 0.0f;
    float length = __builtin_sqrtf(q);
    float f = 1.0f / length;
    v.x *= f;
    v.y *= f;
    v.z *= f;
    return length;
}
