// packed_search.h -- the searches over the packed scene and the whole ray through them,
// written once over a lane type, for the lane units to compile for their width (internal to
// trace/: included only by packed_sse2.cpp and packed_avx2.cpp)
//
// Every group's test is its shape's hit test (hit_tests.h) in the lanes of a vector, with the
// objects' fields loaded from the packed arrays and the ray broadcast: the same operations in
// the same order on the same 32-bit floats as the objects' own operations. Which object wins
// is still decided in list order. Everything lies in an anonymous namespace (lanes.h says
// why); a unit hands out its searches through its table of PackedSearches.
#pragma once

#include <cstdint>

#include "hit_tests.h"
#include "lanes.h"
#include "packed_scene.h"
#include "searches.h"
#include "shading.h"

namespace {

// The lane of list position p in the group whose first lane is list position first, as a
// bit; none where p lies outside the group (-1 included).
template <class L>
int laneOf(int p, int first)
{
    const unsigned lane = static_cast<unsigned>(p - first);
    return lane < static_cast<unsigned>(L::width) ? 1 << lane : 0;
}

// The object's position in the packed scene, or -1 (also for none).
inline int listPosition(const PackedScene& packed, const SceneObject* object)
{
    if (object == nullptr)
        return -1;
    for (int i = 0; i < packed.objectCount; i++)
        if (packed.objects[i] == object)
            return i;
    return -1;
}

// ---- The tests, a group at a time ----

// Where a test takes the objects' fields from: a group of consecutive objects of a kind, one
// in each lane (one ray against several objects), or one object in every lane (several rays
// against one object).
struct GroupOfObjects {
    template <class L, int N>
    static Vec3Lanes<L> vec3(const float (&arrays)[3][N], int at)
    {
        return loadVec3<L>(arrays, at);
    }
    template <class L>
    static typename L::Floats floats(const float* array, int at)
    {
        return load<typename L::Floats>(array + at);
    }
    template <class L>
    static typename L::Masks masks(const int32_t* array, int at)
    {
        return load<typename L::Masks>(array + at);
    }
};

struct OneObject {
    template <class L, int N>
    static Vec3Lanes<L> vec3(const float (&arrays)[3][N], int at)
    {
        return Vec3Lanes<L>{{L::splat(arrays[0][at]), L::splat(arrays[1][at]),
                             L::splat(arrays[2][at])}};
    }
    template <class L>
    static typename L::Floats floats(const float* array, int at)
    {
        return L::splat(array[at]);
    }
    template <class L>
    static typename L::Masks masks(const int32_t* array, int at)
    {
        return L::splat(array[at]);
    }
};

// The ray of a search in every lane, or a ray per lane, and what rounding near its origin
// adds to a box's reach.
template <class L>
struct SearchRay {
    RayLanes<L> lanes;
    typename L::Floats originReach;
};

template <class L>
SearchRay<L> searchRay(const Vec3& origin, const Vec3& direction)
{
    const float o[3] = {__builtin_fabsf(origin.x), __builtin_fabsf(origin.y),
                        __builtin_fabsf(origin.z)};
    float largest = o[0];
    for (int a = 1; a < 3; a++)
        if (largest < o[a])
            largest = o[a];
    return SearchRay<L>{rayLanes<L>(splatVec3<L>(origin), splatVec3<L>(direction)),
                        L::splat(reachPerUnit * largest)};
}

// The boxes that no ray along a unit direction can hit ahead of its origin, as lanes: the
// line passes farther from the centre than the box's reach, or the box lies wholly behind
// the origin. Only a box the slab test certainly misses is left out, so what the search
// finds does not change: the reach holds the face tolerance and the rounding of the test
// many times over, and the rounding here (of b against the true projection, of the squared
// distance, and of a direction that is unit only to rounding) is allowed for in proportion
// to the distance from the origin. A lane whose figures are not numbers is never left out.
template <class L, class Fields = GroupOfObjects>
typename L::Masks boxesOutOfReach(const PackedBoxes& boxes, int at, const SearchRay<L>& ray)
{
    using Floats = typename L::Floats;
    const Vec3Lanes<L> toCentre =
        subtractLanes<L>(Fields::template vec3<L>(boxes.centre, at), ray.lanes.origin);
    const Floats b = dotLanes<L>(toCentre, ray.lanes.direction);
    const Floats ll = dotLanes<L>(toCentre, toCentre);
    const Floats reach = Fields::template floats<L>(boxes.reach, at) + ray.originReach;
    const Floats slack = L::splat(reachPerUnit) * (L::splat(1.0f) + ll);
    const typename L::Masks far = (ll - b * b) > reach * reach + L::splat(10.0f * reachPerUnit) * ll;
    const typename L::Masks behind = b < L::splat(0.0f) - reach - slack;
    return far | behind;
}

// The boxes' sides from the eye, as the packing worked them out for the frame.
template <class L, class Fields>
BoxSides<L> eyeSides(const PackedBoxes& boxes, int at)
{
    BoxSides<L> sides;
    for (int a = 0; a < 3; a++) {
        sides.below[a] = Fields::template masks<L>(boxes.eyeBelow[a], at);
        sides.above[a] = Fields::template masks<L>(boxes.eyeAbove[a], at);
        sides.numerator.axis[a] = Fields::template floats<L>(boxes.eyeNumerator[a], at);
    }
    return sides;
}

template <class L, bool fromEye, class Fields>
LaneHits<L> testBoxes(const PackedBoxes& boxes, int at, const RayLanes<L>& ray)
{
    const BoxSides<L> sides =
        fromEye ? eyeSides<L, Fields>(boxes, at)
                : boxSides<L>(ray.origin, Fields::template vec3<L>(boxes.low, at),
                              Fields::template vec3<L>(boxes.high, at));
    const BoxEntry<L> entry = boxEntry<L>(sides, ray);
    return hitBoxes<L>(entry, Fields::template vec3<L>(boxes.lowWithTolerance, at),
                       Fields::template vec3<L>(boxes.highWithTolerance, at), ray);
}

template <class L, bool fromEye, class Fields>
LaneHits<L> testSpheres(const PackedSpheres& spheres, int at, const RayLanes<L>& ray)
{
    using Floats = typename L::Floats;
    const Floats radiusSquared = Fields::template floats<L>(spheres.radiusSquared, at);
    if (fromEye) {
        const SphereFromOrigin<L> fromTheEye = {
            Fields::template vec3<L>(spheres.eyeToCentre, at),
            Fields::template floats<L>(spheres.eyeDistanceSquared, at)};
        return nearerRoot(sphereRoots<L>(fromTheEye, radiusSquared, ray.direction));
    }
    const SphereFromOrigin<L> seen =
        sphereFromOrigin<L>(Fields::template vec3<L>(spheres.centre, at), ray.origin);
    return firstRootAhead(sphereRoots<L>(seen, radiusSquared, ray.direction));
}

template <class L, bool fromEye, class Fields>
LaneHits<L> testPlanes(const PackedPlanes& planes, int at, const RayLanes<L>& ray)
{
    using Floats = typename L::Floats;
    const Vec3Lanes<L> normal = Fields::template vec3<L>(planes.normal, at);
    const Floats numerator =
        fromEye ? Fields::template floats<L>(planes.primaryNumerator, at)
                : planeNumerator<L>(normal, Fields::template floats<L>(planes.planeConstant, at),
                                    ray.origin);
    return hitPlanes<L>(normal, numerator, ray.direction);
}

// The primary rays' or the other rays' test of the objects at `at` of a kind.
template <class L, bool fromEye, class Fields = GroupOfObjects>
LaneHits<L> testGroup(const PackedScene& packed, int kind, int at, const RayLanes<L>& ray)
{
    if (kind == packedBox)
        return testBoxes<L, fromEye, Fields>(packed.boxes, at, ray);
    if (kind == packedSphere)
        return testSpheres<L, fromEye, Fields>(packed.spheres, at, ray);
    return testPlanes<L, fromEye, Fields>(packed.planes, at, ray);
}

// The lanes whose hit lies strictly between the origin and bound.
template <class L>
int acceptedLanes(const LaneHits<L>& found, float bound)
{
    return L::signs(found.hit & (found.distance > L::splat(0.0f)) &
                    (found.distance < L::splat(bound)));
}

// The primary rays' rectangle test of coversPixel, both ends included, or coversAll.
template <class L>
int coveringLanes(const PackedRects& rects, int at, int column, int row)
{
    using Masks = typename L::Masks;
    const Masks c = L::splat(column);
    const Masks r = L::splat(row);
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
Nearest searchNearest(const PackedScene& packed, Ray& ray, int skip, int column, int row)
{
    const SearchRay<L> lanes = searchRay<L>(fromEye ? packed.eye : ray.origin, ray.direction);
    Nearest best;
    for (int g = 0; g < packed.groupCount; g++) {
        const PackedScene::Group& group = packed.groups[g];
        int usable = group.held & ~laneOf<L>(skip, group.first);
        if (fromEye && group.kind != packedPlane)
            usable &= coveringLanes<L>(packed.rects, group.first, column, row);
        if (!fromEye && group.kind == packedBox)
            usable &= ~L::signs(boxesOutOfReach<L>(packed.boxes, group.at, lanes));
        if (usable == 0)
            continue;
        const LaneHits<L> found = testGroup<L, fromEye>(packed, group.kind, group.at, lanes.lanes);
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
ListBits<words> blockers(const PackedScene& packed, const Ray& shadow)
{
    const SearchRay<L> lanes = searchRay<L>(shadow.origin, shadow.direction);
    ListBits<words> found = {};
    for (int g = 0; g < packed.groupCount; g++) {
        const PackedScene::Group& group = packed.groups[g];
        if (group.kind == packedBox &&
            (group.held & ~L::signs(boxesOutOfReach<L>(packed.boxes, group.at, lanes))) == 0)
            continue;
        const unsigned bits = static_cast<unsigned>(
            group.held & acceptedLanes<L>(testGroup<L, false>(packed, group.kind, group.at,
                                                              lanes.lanes),
                                          shadow.nearest));
        found.word[wordOf<words>(group.first)] |= static_cast<uint64_t>(bits) << (group.first & 63);
    }
    return found;
}

inline uint64_t bitOf(int position)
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
PackedOccluder findOccluderWith(const PackedScene& packed, const Ray& shadow, int shaded,
                                int cached)
{
    static_assert(objectCapacity <= 128, "two words of bits hold every list");
    if (packed.objectCount <= 64)
        return occluderAmong<1>(blockers<L, 1>(packed, shadow), shaded, cached);
    return occluderAmong<2>(blockers<L, 2>(packed, shadow), shaded, cached);
}

// The object a reflection leaves: where its hit index says, if the index is its own.
inline int leftPosition(const PackedScene& packed, const Ray& ray)
{
    const int p = ray.hitIndex - 1;
    if (p >= 0 && p < packed.objectCount && packed.objects[p] == ray.hitObject)
        return p;
    return listPosition(packed, ray.hitObject);
}

// The search's answer as the tracer takes it, with the normal the object's own operations
// give at the hit.
inline void fillNearest(const PackedScene& packed, const Nearest& best, Ray& ray, int level,
                        Hit& nearestHit)
{
    ray.hitObject = nullptr;
    ray.hitIndex = 0;
    if (best.position < 0)
        return;
    ray.hitObject = packed.objects[best.position];
    ray.hitIndex = best.position + 1;
    nearestHit.t[0] = ray.nearest;
    nearestHit.part = 0;
    const int at = best.packed;
    if (best.kind == packedBox) {
        const PackedBoxes& boxes = packed.boxes;
        const int axis = best.axis;
        nearestHit.part = axis;
        nearestHit.normal = enteredFaceNormal(
            axis, component(level == 0 ? packed.eye : ray.origin, axis), boxes.low[axis][at],
            boxes.high[axis][at], boxes.centre[axis][at], boxes.inverseHalfSize[axis][at]);
    } else if (best.kind == packedSphere) {
        const PackedSpheres& spheres = packed.spheres;
        const Vec3 centre = {spheres.centre[0][at], spheres.centre[1][at], spheres.centre[2][at]};
        nearestHit.normal = sphereNormal(add(ray.origin, scale(ray.direction, ray.nearest)),
                                         centre, spheres.inverseRadius[at]);
    } else {
        const PackedPlanes& planes = packed.planes;
        nearestHit.normal = Vec3{planes.normal[0][at], planes.normal[1][at], planes.normal[2][at]};
    }
}

template <class L>
void findNearestWith(const PackedScene& packed, Ray& ray, int level, int column, int row,
                     Hit& nearestHit)
{
    const Nearest best = level == 0
                             ? searchNearest<L, true>(packed, ray, -1, column, row)
                             : searchNearest<L, false>(packed, ray, leftPosition(packed, ray), 0, 0);
    fillNearest(packed, best, ray, level, nearestHit);
}

// The packed scene as shadeRay searches it. The light's last occluder is found by its list
// position, kept beside it.
template <class L>
struct PackedSearch {
    const PackedScene& packed;

    void nearest(Ray& ray, int level, int column, int row, Hit& nearestHit) const
    {
        findNearestWith<L>(packed, ray, level, column, row, nearestHit);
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
        if (cachedPosition < 0 || cachedPosition >= packed.objectCount ||
            packed.objects[cachedPosition] != cached)
            cachedPosition = listPosition(packed, cached);
        const PackedOccluder found = findOccluderWith<L>(packed, shadow, shaded, cachedPosition);
        if (found.cached) {
            state.counters.shadowCacheHits++;
            return true;
        }
        if (found.position < 0)
            return false;
        state.lastOccluder[light] = packed.objects[found.position];
        state.lastOccluderPosition[light] = found.position;
        return true;
    }
};

// The entry points of a lane width, every search and test compiled into them.
template <class L>
[[gnu::flatten]] void traceIn(TraceState& state, const PackedScene& packed, Ray& ray,
                              Sample& sample, int level, int column, int row)
{
    if (level == 0)
        shadeRay<0>(state, ray, sample, column, row, PackedSearch<L>{packed});
    else
        shadeRay<1>(state, ray, sample, column, row, PackedSearch<L>{packed});
}

template <class L>
[[gnu::flatten]] void nearestIn(const PackedScene& packed, Ray& ray, int level, int column,
                                int row, Hit& nearestHit)
{
    findNearestWith<L>(packed, ray, level, column, row, nearestHit);
}

template <class L>
[[gnu::flatten]] PackedOccluder occluderIn(const PackedScene& packed, const Ray& shadow,
                                           int shaded, int cached)
{
    return findOccluderWith<L>(packed, shadow, shaded, cached);
}

}  // namespace
