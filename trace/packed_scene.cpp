// packed_scene.cpp -- the tracer's fast path: the frame's objects packed by kind, and the
// nearest-hit and shadow searches over them, a group of objects at a time
//
// Every test here is the objects' own test (plane.cpp, box.cpp, sphere.cpp) done in the lanes
// of a vector: the same operations in the same order on the same 32-bit floats, the
// divisions and square roots of SSE and AVX being IEEE's as the scalar ones are. Which object
// wins is still decided in list order. The searches are written once over a lane type: four
// lanes with SSE2, which every x86-64 has, or eight with AVX2 where the processor has it.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "trace/packed_scene.h"
#include "trace/shading.h"
#include "trace/trace.h"

// The eight-lane searches are compiled for AVX2 by flattening them into entry points marked
// for it, so that their vectors never pass through a call: GCC's note that passing them
// would depend on AVX does not apply. Only an optimising GCC inlines them that way (clang
// and unoptimised builds would pass the vectors between code for two processors), so other
// builds have the four-lane searches alone.
#if defined(__OPTIMIZE__) && !defined(__clang__)
#define RT_WIDE_LANES 1
#pragma GCC diagnostic ignored "-Wpsabi"
#else
#define RT_WIDE_LANES 0
#endif

namespace {

// ---- Lanes ----

// A lane type names its vectors of floats and of masks (each lane all bits set or none) and
// offers what GCC's vector arithmetic does not: broadcasts, square roots, the lanes' sign
// bits as an int (lane 0 in bit 0), and a choice by mask that takes the mask as it is.
struct NarrowLanes {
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
};

#if RT_WIDE_LANES
struct WideLanes {
    static constexpr int width = 8;
    using Floats = __m256;
    typedef int32_t Masks __attribute__((vector_size(32)));
    [[gnu::target("avx2")]] static Floats splat(float v) { return _mm256_set1_ps(v); }
    [[gnu::target("avx2")]] static Masks splatMask(int32_t v)
    {
        return (Masks)_mm256_set1_epi32(v);
    }
    [[gnu::target("avx2")]] static Floats root(Floats v) { return _mm256_sqrt_ps(v); }
    [[gnu::target("avx2")]] static int signs(Floats v) { return _mm256_movemask_ps(v); }
    [[gnu::target("avx2")]] static int signs(Masks m) { return _mm256_movemask_ps((__m256)m); }
    [[gnu::target("avx2")]] static Floats select(Masks m, Floats yes, Floats no)
    {
        return _mm256_blendv_ps(no, yes, (__m256)m);
    }
    [[gnu::target("avx2")]] static Masks select(Masks m, Masks yes, Masks no)
    {
        return (Masks)_mm256_blendv_epi8((__m256i)no, (__m256i)yes, (__m256i)m);
    }
};
#endif

// A group may start at any object of its kind, so loads and stores are unaligned.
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

template <class L>
constexpr int allLanes = (1 << L::width) - 1;

// The lanes of a group that hold objects of its run, when left of them remain from its first.
template <class L>
int lanesHeld(int left)
{
    return left >= L::width ? allLanes<L> : (1 << left) - 1;
}

// The lane of list position p in the group whose first lane is list position first, as a
// bit; none where p lies outside the group (-1 included).
template <class L>
int laneOf(int p, int first)
{
    const unsigned lane = static_cast<unsigned>(p - first);
    return lane < static_cast<unsigned>(L::width) ? 1 << lane : 0;
}

// ---- The tests, a group at a time ----

// A ray's origin and direction in every lane, and the direction's sense on each axis as the
// slab test asks it.
template <class L>
struct LaneRay {
    typename L::Floats origin[3];
    typename L::Floats direction[3];
    typename L::Masks upward[3];    // !(d <= 0): towards a face above the origin
    typename L::Masks downward[3];  // !(d >= 0)
    typename L::Floats originReach; // what rounding near the origin adds to a box's reach
};

// The rounding of the slab test grows with the size of the coordinates it meets.
constexpr float reachPerUnit = 1e-5f;

template <class L>
LaneRay<L> laneRay(const Vec3& origin, const Vec3& direction)
{
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const typename L::Floats zero = L::splat(0.0f);
    LaneRay<L> ray;
    for (int a = 0; a < 3; a++) {
        ray.origin[a] = L::splat(o[a]);
        ray.direction[a] = L::splat(d[a]);
        ray.upward[a] = ~(ray.direction[a] <= zero);
        ray.downward[a] = ~(ray.direction[a] >= zero);
    }
    const float largest = std::max({std::fabs(o[0]), std::fabs(o[1]), std::fabs(o[2])});
    ray.originReach = L::splat(reachPerUnit * largest);
    return ray;
}

// What a group's test found: the lanes with a hit, their distances, and a box's entered face.
template <class L>
struct GroupHits {
    typename L::Floats distance;
    typename L::Masks axis;  // 0, 1 or 2
    int hits;
};

// The end of the slab test, once each axis has its candidate distance (-1 for none): the
// farthest candidate wins, ties going to the lower axis; a sign bit there misses; the hit
// point's other two coordinates must lie on the face, tolerance included.
template <class L>
GroupHits<L> enteredFaces(const PackedBoxes& boxes, int at,
                          const typename L::Floats candidate[3], const LaneRay<L>& ray)
{
    using Floats = typename L::Floats;
    using Masks = typename L::Masks;
    const Masks yBeyond = candidate[1] > candidate[0];
    const Floats xy = L::select(yBeyond, candidate[1], candidate[0]);
    const Masks zBeyond = candidate[2] > xy;
    const Floats distance = L::select(zBeyond, candidate[2], xy);
    const Masks yWins = ~zBeyond & yBeyond;
    const Masks axis = L::select(zBeyond, L::splatMask(2), yBeyond & L::splatMask(1));

    Masks outside[3];
    for (int a = 0; a < 3; a++) {
        const Floats p = distance * ray.direction[a] + ray.origin[a];
        outside[a] = (p < load<Floats>(boxes.lowWithTolerance[a] + at)) |
                     (p > load<Floats>(boxes.highWithTolerance[a] + at));
    }
    const Masks off = (outside[0] & (yBeyond | zBeyond)) | (outside[1] & ~yWins) |
                      (outside[2] & ~zBeyond);
    const int missed = L::signs(distance) | L::signs(off);
    return GroupHits<L>{distance, axis, ~missed & allLanes<L>};
}

// Box::intersect: only a face the origin lies outside of, and that the ray moves towards, has
// a candidate; the division is made in every lane and kept where it is one.
template <class L>
GroupHits<L> testBoxes(const PackedBoxes& boxes, int at, const LaneRay<L>& ray)
{
    using Floats = typename L::Floats;
    using Masks = typename L::Masks;
    Floats candidate[3];
    for (int a = 0; a < 3; a++) {
        const Floats low = load<Floats>(boxes.low[a] + at);
        const Floats high = load<Floats>(boxes.high[a] + at);
        const Masks below = ray.origin[a] < low;
        const Masks above = ~below & (ray.origin[a] > high);
        const Masks towards = (below & ray.upward[a]) | (above & ray.downward[a]);
        const Floats t = (L::select(below, low, high) - ray.origin[a]) / ray.direction[a];
        candidate[a] = L::select(towards, t, L::splat(-1.0f));
    }
    return enteredFaces<L>(boxes, at, candidate, ray);
}

// The same from the eye, whose side of every slab, and the numerators of whose distances,
// the packing worked out for the frame.
template <class L>
GroupHits<L> testBoxesFromEye(const PackedBoxes& boxes, int at, const LaneRay<L>& ray)
{
    using Floats = typename L::Floats;
    using Masks = typename L::Masks;
    Floats candidate[3];
    for (int a = 0; a < 3; a++) {
        const Masks below = load<Masks>(boxes.eyeBelow[a] + at);
        const Masks above = load<Masks>(boxes.eyeAbove[a] + at);
        const Masks towards = (below & ray.upward[a]) | (above & ray.downward[a]);
        const Floats t = load<Floats>(boxes.eyeNumerator[a] + at) / ray.direction[a];
        candidate[a] = L::select(towards, t, L::splat(-1.0f));
    }
    return enteredFaces<L>(boxes, at, candidate, ray);
}

// The boxes that no ray along a unit direction can hit ahead of its origin, as lanes: the
// line passes farther from the centre than the box's reach, or the box lies wholly behind
// the origin. Only a box the slab test certainly misses is left out, so what the search
// finds does not change: the reach holds the face tolerance and the rounding of the test
// many times over, and the rounding here (of b against the true projection, of the squared
// distance, and of a direction that is unit only to rounding) is allowed for in proportion
// to the distance from the origin. A lane whose figures are not numbers is never left out.
template <class L>
int boxesOutOfReach(const PackedBoxes& boxes, int at, const LaneRay<L>& ray)
{
    using Floats = typename L::Floats;
    const Floats lx = load<Floats>(boxes.centre[0] + at) - ray.origin[0];
    const Floats ly = load<Floats>(boxes.centre[1] + at) - ray.origin[1];
    const Floats lz = load<Floats>(boxes.centre[2] + at) - ray.origin[2];
    const Floats b = lx * ray.direction[0] + ly * ray.direction[1] + lz * ray.direction[2];
    const Floats ll = lx * lx + ly * ly + lz * lz;
    const Floats reach = load<Floats>(boxes.reach + at) + ray.originReach;
    const Floats slack = L::splat(reachPerUnit) * (L::splat(1.0f) + ll);
    const typename L::Masks far = (ll - b * b) > reach * reach + L::splat(10.0f * reachPerUnit) * ll;
    const typename L::Masks behind = b < L::splat(0.0f) - reach - slack;
    return L::signs(far | behind);
}

// The spheres' test of a negative value: the sign bit set, except -0. Read as unsigned, the
// bits exceed those of -0; with the sign bit flipped, that is a signed compare with zero.
template <class L>
typename L::Masks negative(typename L::Floats value)
{
    using Masks = typename L::Masks;
    return ((Masks)value ^ L::splatMask(INT32_MIN)) > L::splatMask(0);
}

// Sphere::intersect: the first root not behind the origin.
template <class L>
GroupHits<L> testSpheres(const PackedSpheres& spheres, int at, const LaneRay<L>& ray)
{
    using Floats = typename L::Floats;
    const Floats lx = load<Floats>(spheres.centre[0] + at) - ray.origin[0];
    const Floats ly = load<Floats>(spheres.centre[1] + at) - ray.origin[1];
    const Floats lz = load<Floats>(spheres.centre[2] + at) - ray.origin[2];
    const Floats b = lx * ray.direction[0] + ly * ray.direction[1] + lz * ray.direction[2];
    const Floats ll = lx * lx + ly * ly + lz * lz;
    const Floats h = load<Floats>(spheres.radiusSquared + at) - (ll - b * b);
    const Floats s = L::root(h);
    const Floats t0 = b - s;
    const Floats t1 = b + s;
    const typename L::Masks t0Behind = negative<L>(t0);
    const int missed = L::signs(negative<L>(b) | negative<L>(h) | (t0Behind & negative<L>(t1)));
    return GroupHits<L>{L::select(t0Behind, t1, t0), L::splatMask(0), ~missed & allLanes<L>};
}

// Sphere::intersectPrimary, with the frame's eye values.
template <class L>
GroupHits<L> testSpheresFromEye(const PackedSpheres& spheres, int at, const LaneRay<L>& ray)
{
    using Floats = typename L::Floats;
    const Floats b = load<Floats>(spheres.eyeToCentre[0] + at) * ray.direction[0] +
                     load<Floats>(spheres.eyeToCentre[1] + at) * ray.direction[1] +
                     load<Floats>(spheres.eyeToCentre[2] + at) * ray.direction[2];
    const Floats h = load<Floats>(spheres.radiusSquared + at) -
                     (load<Floats>(spheres.eyeDistanceSquared + at) - b * b);
    const int missed = L::signs(negative<L>(b) | negative<L>(h));
    return GroupHits<L>{b - L::root(h), L::splatMask(0), ~missed & allLanes<L>};
}

// Plane::intersectPrimary and Plane::intersect: no hit where the ray runs along the plane.
template <class L, bool fromEye>
GroupHits<L> testPlanes(const PackedPlanes& planes, int at, const LaneRay<L>& ray)
{
    using Floats = typename L::Floats;
    const Floats nx = load<Floats>(planes.normal[0] + at);
    const Floats ny = load<Floats>(planes.normal[1] + at);
    const Floats nz = load<Floats>(planes.normal[2] + at);
    const Floats den = nx * ray.direction[0] + ny * ray.direction[1] + nz * ray.direction[2];
    Floats distance;
    if (fromEye) {
        distance = load<Floats>(planes.primaryNumerator + at) / den;
    } else {
        const Floats side = nx * ray.origin[0] + ny * ray.origin[1] + nz * ray.origin[2];
        distance = -(side + load<Floats>(planes.planeConstant + at)) / den;
    }
    return GroupHits<L>{distance, L::splatMask(0), L::signs(den != L::splat(0.0f))};
}

// The primary rays' or the other rays' test of the group at `at` of a kind.
template <class L, bool fromEye>
GroupHits<L> testGroup(const TraceScene& scene, int kind, int at, const LaneRay<L>& ray)
{
    if (kind == packedBox)
        return fromEye ? testBoxesFromEye<L>(scene.boxes, at, ray)
                       : testBoxes<L>(scene.boxes, at, ray);
    if (kind == packedSphere)
        return fromEye ? testSpheresFromEye<L>(scene.spheres, at, ray)
                       : testSpheres<L>(scene.spheres, at, ray);
    return testPlanes<L, fromEye>(scene.planes, at, ray);
}

// The lanes whose hit lies strictly between the origin and bound.
template <class L>
int acceptedLanes(const GroupHits<L>& found, float bound)
{
    return found.hits & L::signs((found.distance > L::splat(0.0f)) &
                                 (found.distance < L::splat(bound)));
}

// The primary rays' rectangle test of coversPixel, both ends included, or coversAll.
template <class L>
int coveringLanes(const PackedRects& rects, int at, int column, int row)
{
    using Masks = typename L::Masks;
    const Masks c = L::splatMask(column);
    const Masks r = L::splatMask(row);
    const Masks outside = (load<Masks>(rects.minColumn + at) > c) |
                          (c > load<Masks>(rects.maxColumn + at)) |
                          (load<Masks>(rects.minRow + at) > r) | (r > load<Masks>(rects.maxRow + at));
    return L::signs(load<Masks>(rects.coversAll + at) | ~outside);
}


// ---- The searches ----

// The search's best so far, with what the hit's normal needs.
struct Nearest {
    int position = -1;
    int kind = 0;
    int packed = 0;  // index in its kind's arrays
    int axis = 0;
};

// Every group in list order; within a group the lanes in order, each hit kept where it is
// nearer than the nearest so far.
template <class L, bool fromEye>
Nearest searchNearest(const TraceScene& scene, Ray& ray, int skip, int column, int row)
{
    const LaneRay<L> lanes = laneRay<L>(fromEye ? scene.eye : ray.origin, ray.direction);
    Nearest best;
    for (int g = 0; g < scene.groupCount; g++) {
        const TraceScene::Group& group = scene.groups[g];
        int usable = group.held & ~laneOf<L>(skip, group.first);
        if (fromEye && group.kind != packedPlane)
            usable &= coveringLanes<L>(scene.rects, group.first, column, row);
        if (!fromEye && group.kind == packedBox)
            usable &= ~boxesOutOfReach<L>(scene.boxes, group.at, lanes);
        if (usable == 0)
            continue;
        const GroupHits<L> found = testGroup<L, fromEye>(scene, group.kind, group.at, lanes);
        int accepted = usable & acceptedLanes<L>(found, ray.nearest);
        if (accepted == 0)
            continue;
        float t[L::width];
        int32_t axis[L::width];
        store(t, found.distance);
        store(axis, found.axis);
        for (; accepted != 0; accepted &= accepted - 1) {
            const int lane = __builtin_ctz(static_cast<unsigned>(accepted));
            if (t[lane] < ray.nearest) {
                ray.nearest = t[lane];
                best = Nearest{group.first + lane, group.kind, group.at + lane, axis[lane]};
            }
        }
    }
    return best;
}

// Every object that blocks the shadow ray before its nearest, as bits by list position in
// words of 64 (no group straddles two); a list of up to 64 objects needs one. Each group is
// tested whatever the others found: the answer costs the same for every ray, and no branch
// waits on a hit.
template <int words>
struct ListBits {
    uint64_t word[words];
};

template <int words>
int wordOf(int position)
{
    if constexpr (words == 1)
        return 0;
    else
        return position >> 6;
}

template <class L, int words>
ListBits<words> blockers(const TraceScene& scene, const Ray& shadow)
{
    const LaneRay<L> lanes = laneRay<L>(shadow.origin, shadow.direction);
    ListBits<words> found = {};
    for (int g = 0; g < scene.groupCount; g++) {
        const TraceScene::Group& group = scene.groups[g];
        if (group.kind == packedBox && (group.held & ~boxesOutOfReach<L>(scene.boxes, group.at,
                                                                        lanes)) == 0)
            continue;
        const unsigned bits = static_cast<unsigned>(
            group.held & acceptedLanes<L>(testGroup<L, false>(scene, group.kind, group.at, lanes),
                                          shadow.nearest));
        found.word[wordOf<words>(group.first)] |= static_cast<uint64_t>(bits) << (group.first & 63);
    }
    return found;
}

uint64_t bitOf(int position)
{
    return static_cast<uint64_t>(1) << (position & 63);
}

// The cache's answer from the blockers: the shaded object never blocks its own point.
template <int words>
PackedOccluder occluderAmong(ListBits<words> blocking, int shaded, int cached)
{
    if (shaded >= 0)
        blocking.word[wordOf<words>(shaded)] &= ~bitOf(shaded);
    if (cached >= 0) {
        uint64_t& word = blocking.word[wordOf<words>(cached)];
        if ((word & bitOf(cached)) != 0)
            return PackedOccluder{cached, true};
        word &= ~bitOf(cached);
    }
    for (int w = 0; w < words; w++)
        if (blocking.word[w] != 0)
            return PackedOccluder{64 * w + __builtin_ctzll(blocking.word[w]), false};
    return PackedOccluder{-1, false};
}

template <class L>
PackedOccluder findOccluderWith(const TraceScene& scene, const Ray& shadow, int shaded,
                                int cached)
{
    static_assert(objectCapacity <= 128, "two words of bits hold every list");
    if (scene.objectCount <= 64)
        return occluderAmong<1>(blockers<L, 1>(scene, shadow), shaded, cached);
    return occluderAmong<2>(blockers<L, 2>(scene, shadow), shaded, cached);
}

// The object a reflection leaves: where its hit index says, if the index is its own.
int leftPosition(const TraceScene& scene, const Ray& ray)
{
    const int p = ray.hitIndex - 1;
    if (p >= 0 && p < scene.objectCount && scene.objects[p] == ray.hitObject)
        return p;
    return listPosition(scene, ray.hitObject);
}

float component(const Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Box::intersect's normal of the entered face: the one the origin lies outside of on the
// winning axis.
Vec3 enteredFaceNormal(const PackedBoxes& boxes, int at, int axis, const Vec3& origin)
{
    const float low = boxes.low[axis][at];
    const float face = component(origin, axis) < low ? low : boxes.high[axis][at];
    const float n = (face - boxes.centre[axis][at]) * boxes.inverseHalfSize[axis][at];
    return Vec3{axis == 0 ? n : 0.0f, axis == 1 ? n : 0.0f, axis == 2 ? n : 0.0f};
}

// Sphere::surfaceNormal and Plane::surfaceNormal.
Vec3 sphereNormal(const PackedSpheres& spheres, int at, const Vec3& point)
{
    const Vec3 centre = {spheres.centre[0][at], spheres.centre[1][at], spheres.centre[2][at]};
    return scale(subtract(point, centre), spheres.inverseRadius[at]);
}

Vec3 planeNormal(const PackedPlanes& planes, int at)
{
    return Vec3{planes.normal[0][at], planes.normal[1][at], planes.normal[2][at]};
}

// The search's answer as the tracer takes it.
void fillNearest(const TraceScene& scene, const Nearest& best, Ray& ray, int level,
                 Hit& nearestHit)
{
    ray.hitObject = nullptr;
    ray.hitIndex = 0;
    if (best.position < 0)
        return;
    ray.hitObject = scene.objects[best.position];
    ray.hitIndex = best.position + 1;
    nearestHit.t[0] = ray.nearest;
    nearestHit.part = 0;
    if (best.kind == packedBox) {
        nearestHit.part = best.axis;
        nearestHit.normal = enteredFaceNormal(scene.boxes, best.packed, best.axis,
                                              level == 0 ? scene.eye : ray.origin);
    } else if (best.kind == packedSphere) {
        nearestHit.normal = sphereNormal(scene.spheres, best.packed,
                                         add(ray.origin, scale(ray.direction, ray.nearest)));
    } else {
        nearestHit.normal = planeNormal(scene.planes, best.packed);
    }
}

template <class L>
void findNearestWith(const TraceScene& scene, Ray& ray, int level, int column, int row,
                     Hit& nearestHit)
{
    const Nearest best = level == 0
                             ? searchNearest<L, true>(scene, ray, -1, column, row)
                             : searchNearest<L, false>(scene, ray, leftPosition(scene, ray), 0, 0);
    fillNearest(scene, best, ray, level, nearestHit);
}

// The packed scene as shadeRay searches it. The light's last occluder is found by its list
// position, kept beside it.
template <class L>
struct PackedSearch {
    const TraceScene& scene;

    void nearest(Ray& ray, int level, int column, int row, Hit& nearestHit) const
    {
        findNearestWith<L>(scene, ray, level, column, row, nearestHit);
    }
    void surface(const SceneObject&, const Vec3&, const Hit& nearestHit, Vec3& normal,
                 int& part) const
    {
        normal = nearestHit.normal;
        part = nearestHit.part;
    }
    bool shadowed(TraceState& state, const Ray& shadow, int light, int shaded) const
    {
        const SceneObject* cached = state.lastOccluder[light];
        int cachedPosition = state.lastOccluderPosition[light];
        if (cachedPosition < 0 || cachedPosition >= scene.objectCount ||
            scene.objects[cachedPosition] != cached)
            cachedPosition = listPosition(scene, cached);
        const PackedOccluder found = findOccluderWith<L>(scene, shadow, shaded, cachedPosition);
        if (found.cached) {
            state.counters.shadowCacheHits++;
            return true;
        }
        if (found.position < 0)
            return false;
        state.lastOccluder[light] = scene.objects[found.position];
        state.lastOccluderPosition[light] = found.position;
        return true;
    }
};

template <class L>
void traceWith(TraceState& state, const TraceScene& scene, Ray& ray, Sample& sample, int level,
               int column, int row)
{
    if (level == 0)
        shadeRay<0>(state, ray, sample, column, row, PackedSearch<L>{scene});
    else
        shadeRay<1>(state, ray, sample, column, row, PackedSearch<L>{scene});
}

// The entry points of each lane width, every search and test compiled into them.
[[gnu::flatten]] void traceNarrow(TraceState& state, const TraceScene& scene, Ray& ray,
                                  Sample& sample, int level, int column, int row)
{
    traceWith<NarrowLanes>(state, scene, ray, sample, level, column, row);
}

[[gnu::flatten]] void nearestNarrow(const TraceScene& scene, Ray& ray, int level, int column,
                                    int row, Hit& nearestHit)
{
    findNearestWith<NarrowLanes>(scene, ray, level, column, row, nearestHit);
}

[[gnu::flatten]] PackedOccluder occluderNarrow(const TraceScene& scene, const Ray& shadow,
                                               int shaded, int cached)
{
    return findOccluderWith<NarrowLanes>(scene, shadow, shaded, cached);
}

#if RT_WIDE_LANES
[[gnu::target("avx2"), gnu::flatten]] void traceWide(TraceState& state, const TraceScene& scene,
                                                     Ray& ray, Sample& sample, int level,
                                                     int column, int row)
{
    traceWith<WideLanes>(state, scene, ray, sample, level, column, row);
}

[[gnu::target("avx2"), gnu::flatten]] void nearestWide(const TraceScene& scene, Ray& ray,
                                                       int level, int column, int row,
                                                       Hit& nearestHit)
{
    findNearestWith<WideLanes>(scene, ray, level, column, row, nearestHit);
}

[[gnu::target("avx2"), gnu::flatten]] PackedOccluder occluderWide(const TraceScene& scene,
                                                                  const Ray& shadow, int shaded,
                                                                  int cached)
{
    return findOccluderWith<WideLanes>(scene, shadow, shaded, cached);
}
#endif

// ---- Packing ----

// coversPixel as a rectangle: a plane covers every pixel.
void packRect(PackedRects& rects, int position, int kind, const SceneObject& object)
{
    rects.minColumn[position] = object.screenRect.minColumn;
    rects.maxColumn[position] = object.screenRect.maxColumn;
    rects.minRow[position] = object.screenRect.minRow;
    rects.maxRow[position] = object.screenRect.maxRow;
    rects.coversAll[position] = object.coversAll || kind == packedPlane ? -1 : 0;
}

void packPlane(PackedPlanes& planes, int at, const Plane& plane)
{
    for (int axis = 0; axis < 3; axis++)
        planes.normal[axis][at] = component(plane.normal, axis);
    planes.planeConstant[at] = plane.planeConstant;
    planes.primaryNumerator[at] = plane.primaryNumerator;
}

void packSphere(PackedSpheres& spheres, int at, const Sphere& sphere)
{
    for (int axis = 0; axis < 3; axis++) {
        spheres.centre[axis][at] = component(sphere.centre, axis);
        spheres.eyeToCentre[axis][at] = component(sphere.eyeToCentre, axis);
    }
    spheres.radiusSquared[at] = sphere.radiusSquared;
    spheres.inverseRadius[at] = sphere.inverseRadius;
    spheres.eyeDistanceSquared[at] = sphere.eyeDistanceSquared;
}

void packBox(PackedBoxes& boxes, int at, const Box& box, const Vec3& eye)
{
    const Vec3 low = subtract(box.centre, box.halfSize);
    const Vec3 high = add(box.centre, box.halfSize);
    float largest = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        const float l = component(low, axis);
        const float h = component(high, axis);
        const float e = component(eye, axis);
        boxes.low[axis][at] = l;
        boxes.high[axis][at] = h;
        boxes.lowWithTolerance[axis][at] = l - faceTolerance;
        boxes.highWithTolerance[axis][at] = h + faceTolerance;
        boxes.centre[axis][at] = component(box.centre, axis);
        boxes.inverseHalfSize[axis][at] = component(box.inverseHalfSize, axis);
        largest = std::max({largest, std::fabs(l), std::fabs(h)});
        const bool below = e < l;
        const bool above = !below && e > h;
        boxes.eyeBelow[axis][at] = below ? -1 : 0;
        boxes.eyeAbove[axis][at] = above ? -1 : 0;
        boxes.eyeNumerator[axis][at] = below ? l - e : h - e;
    }
    const Vec3 half = box.halfSize;
    boxes.reach[at] = std::sqrt(dot(half, half)) * (1.0f + reachPerUnit) + 10.0f * faceTolerance +
                      reachPerUnit * largest;
}

// Lanes past the last object of a kind are masked off, but their arithmetic still runs:
// zeros keep it from meeting whatever an earlier frame, or nothing, left there.
template <class T, size_t N>
void clearLanesFrom(T (&array)[N], int from)
{
    std::fill(array + from, array + std::min<size_t>(N, from + packedLanesMost), T(0));
}

void clearRects(PackedRects& rects, int from)
{
    clearLanesFrom(rects.minColumn, from);
    clearLanesFrom(rects.maxColumn, from);
    clearLanesFrom(rects.minRow, from);
    clearLanesFrom(rects.maxRow, from);
    clearLanesFrom(rects.coversAll, from);
}

void clearUnusedLanes(TraceScene& scene)
{
    const int planes = scene.packedCount[packedPlane];
    const int spheres = scene.packedCount[packedSphere];
    const int boxes = scene.packedCount[packedBox];
    for (int axis = 0; axis < 3; axis++) {
        clearLanesFrom(scene.planes.normal[axis], planes);
        clearLanesFrom(scene.spheres.centre[axis], spheres);
        clearLanesFrom(scene.spheres.eyeToCentre[axis], spheres);
        clearLanesFrom(scene.boxes.low[axis], boxes);
        clearLanesFrom(scene.boxes.high[axis], boxes);
        clearLanesFrom(scene.boxes.lowWithTolerance[axis], boxes);
        clearLanesFrom(scene.boxes.highWithTolerance[axis], boxes);
        clearLanesFrom(scene.boxes.centre[axis], boxes);
        clearLanesFrom(scene.boxes.inverseHalfSize[axis], boxes);
        clearLanesFrom(scene.boxes.eyeBelow[axis], boxes);
        clearLanesFrom(scene.boxes.eyeAbove[axis], boxes);
        clearLanesFrom(scene.boxes.eyeNumerator[axis], boxes);
    }
    clearLanesFrom(scene.boxes.reach, boxes);
    clearLanesFrom(scene.planes.planeConstant, planes);
    clearLanesFrom(scene.planes.primaryNumerator, planes);
    clearLanesFrom(scene.spheres.radiusSquared, spheres);
    clearLanesFrom(scene.spheres.inverseRadius, spheres);
    clearLanesFrom(scene.spheres.eyeDistanceSquared, spheres);
    clearRects(scene.rects, scene.objectCount);
}

int kindOf(const SceneObject& object)
{
    const std::type_info& type = typeid(object);
    if (type == typeid(Plane))
        return packedPlane;
    if (type == typeid(Sphere))
        return packedSphere;
    if (type == typeid(Box))
        return packedBox;
    return -1;
}

void packObject(TraceScene& scene, int kind, int at, const SceneObject& object)
{
    if (kind == packedPlane)
        packPlane(scene.planes, at, static_cast<const Plane&>(object));
    else if (kind == packedSphere)
        packSphere(scene.spheres, at, static_cast<const Sphere&>(object));
    else
        packBox(scene.boxes, at, static_cast<const Box&>(object), scene.eye);
}

}  // namespace

int widestPackedLanes()
{
#if RT_WIDE_LANES
    static const int lanes = __builtin_cpu_supports("avx2") ? 8 : 4;
    return lanes;
#else
    return 4;
#endif
}

int listPosition(const TraceScene& scene, const SceneObject* object)
{
    if (object == nullptr)
        return -1;
    for (int i = 0; i < scene.objectCount; i++)
        if (scene.objects[i] == object)
            return i;
    return -1;
}

// The groups of lanes: each run of consecutive objects of one kind, cut into groups.
static void groupRuns(TraceScene& scene, const int kinds[])
{
    scene.groupCount = 0;
    int packed[packedKinds] = {};
    for (int first = 0; first < scene.objectCount;) {
        const int kind = kinds[first];
        int end = first;
        while (end < scene.objectCount && kinds[end] == kind)
            end++;
        for (int k = first; k < end;) {
            // A group's lanes stay within one word of the shadow search's bits.
            const int held = std::min({end - k, scene.lanes, 64 - k % 64});
            scene.groups[scene.groupCount++] =
                TraceScene::Group{kind, packed[kind] + k - first, k, (1 << held) - 1};
            k += held;
        }
        packed[kind] += end - first;
        first = end;
    }
}

bool packScene(TraceScene& scene, const Camera& view, int lanes)
{
    scene.groupCount = 0;
    scene.objectCount = 0;
    for (int& count : scene.packedCount)
        count = 0;
    scene.eye = view.eye;
    scene.lanes = lanes == 8 && widestPackedLanes() == 8 ? 8 : 4;
    int kinds[objectCapacity];
    for (uint32_t i = 0; i < objectCount; i++) {
        kinds[i] = kindOf(*objectList[i]);
        if (kinds[i] < 0)
            return false;
    }
    for (uint32_t i = 0; i < objectCount; i++) {
        scene.objects[i] = objectList[i];
        packRect(scene.rects, static_cast<int>(i), kinds[i], *objectList[i]);
        packObject(scene, kinds[i], scene.packedCount[kinds[i]]++, *objectList[i]);
    }
    scene.objectCount = static_cast<int>(objectCount);
    groupRuns(scene, kinds);
    clearUnusedLanes(scene);
    return true;
}

void tracePacked(TraceState& state, const TraceScene& scene, Ray& ray, Sample& sample,
                 int level, int column, int row)
{
#if RT_WIDE_LANES
    if (scene.lanes == WideLanes::width) {
        traceWide(state, scene, ray, sample, level, column, row);
        return;
    }
#endif
    traceNarrow(state, scene, ray, sample, level, column, row);
}

void findNearestPacked(const TraceScene& scene, Ray& ray, int level, int column, int row,
                       Hit& nearestHit)
{
#if RT_WIDE_LANES
    if (scene.lanes == WideLanes::width) {
        nearestWide(scene, ray, level, column, row, nearestHit);
        return;
    }
#endif
    nearestNarrow(scene, ray, level, column, row, nearestHit);
}

PackedOccluder findOccluderPacked(const TraceScene& scene, const Ray& shadow, int shaded,
                                  int cached)
{
#if RT_WIDE_LANES
    if (scene.lanes == WideLanes::width)
        return occluderWide(scene, shadow, shaded, cached);
#endif
    return occluderNarrow(scene, shadow, shaded, cached);
}
