// hit_tests.h -- the hit test of each shape (plane, box, sphere), written once over a lane
// width: one lane for the objects' own operations, four or eight for the packed scene
// (internal to trace/)
//
// A test takes lanes of the ray's fields and lanes of the object's fields; the caller
// broadcasts whichever side is one (one ray against a group of objects, or several rays
// against one object). Every lane does what the scalar test does, the same operations in
// the same order on the same 32-bit floats, so every width gives the same bits.
#pragma once

#include "lanes.h"
#include "trace/objects.h"
#include "trace/vec3.h"

namespace {

// A ray in lanes: its origin and direction, and the direction's sense on each axis as the
// box's test asks it (worked out once for all the objects the ray meets).
template <class L>
struct RayLanes {
    Vec3Lanes<L> origin;
    Vec3Lanes<L> direction;
    typename L::Masks upward[3];    // !(d <= 0): towards a face above the origin
    typename L::Masks downward[3];  // !(d >= 0)
};

template <class L>
RayLanes<L> rayLanes(const Vec3Lanes<L>& origin, const Vec3Lanes<L>& direction)
{
    const typename L::Floats zero = L::splat(0.0f);
    RayLanes<L> ray;
    for (int a = 0; a < 3; a++) {
        ray.origin.axis[a] = origin.axis[a];
        ray.direction.axis[a] = direction.axis[a];
        ray.upward[a] = ~(direction.axis[a] <= zero);
        ray.downward[a] = ~(direction.axis[a] >= zero);
    }
    return ray;
}

// What a hit test found, lane by lane: the lanes with a hit, their distances, and the axis
// of the face a box's test entered (0 for the other shapes).
template <class L>
struct LaneHits {
    typename L::Floats distance;
    typename L::Masks axis;  // 0, 1 or 2
    typename L::Masks hit;
};

// ---- Plane ----

// The numerator of the distance along a ray from the origin to the plane N.X + c = 0,
// -(N.origin + c); for primary rays the frame's value from the eye.
template <class L>
typename L::Floats planeNumerator(const Vec3Lanes<L>& normal, typename L::Floats planeConstant,
                                  const Vec3Lanes<L>& origin)
{
    return -(dotLanes<L>(normal, origin) + planeConstant);
}

// No hit where the ray runs along the plane; a plane behind the origin gives its negative
// distance, left to the caller to reject.
template <class L>
LaneHits<L> hitPlanes(const Vec3Lanes<L>& normal, typename L::Floats numerator,
                      const Vec3Lanes<L>& direction)
{
    const typename L::Floats den = dotLanes<L>(normal, direction);
    return LaneHits<L>{numerator / den, L::splat(0), den != L::splat(0.0f)};
}

// ---- Box ----

// Where a ray's origin lies against a box's slabs, per axis: below the slab, above it, and
// the numerator of the distance to the face it may enter (that face's coordinate minus the
// origin's). For primary rays the packing works them out once per frame from the eye.
template <class L>
struct BoxSides {
    typename L::Masks below[3];
    typename L::Masks above[3];
    Vec3Lanes<L> numerator;
};

template <class L>
BoxSides<L> boxSides(const Vec3Lanes<L>& origin, const Vec3Lanes<L>& low, const Vec3Lanes<L>& high)
{
    BoxSides<L> sides;
    for (int a = 0; a < 3; a++) {
        const typename L::Floats o = origin.axis[a];
        sides.below[a] = o < low.axis[a];
        sides.above[a] = ~sides.below[a] & (o > high.axis[a]);
        sides.numerator.axis[a] = L::select(sides.below[a], low.axis[a], high.axis[a]) - o;
    }
    return sides;
}

// Woo's candidate-plane test, in two steps: the face plane the ray enters, then whether the
// point there lies on the face (the caller loads the face's bounds only for the second step,
// which keeps registers free for the first). Only a face plane that the origin lies outside
// of, and that the ray moves towards, can be entered: a face the ray moves away from (or
// along) would give a negative distance (or none), which never wins, so its candidate is -1
// (the division is made in every lane and kept where it counts; a direction that is not a
// number still gets its distance, as the division gives it). The entered face is the
// candidate farthest along the ray, ties going to the lower axis.
template <class L>
struct BoxEntry {
    typename L::Floats distance;
    typename L::Masks axis;      // 0, 1 or 2
    typename L::Masks yBeyond;   // y's candidate beyond x's
    typename L::Masks zBeyond;   // z's beyond both
};

template <class L>
BoxEntry<L> boxEntry(const BoxSides<L>& sides, const RayLanes<L>& ray)
{
    using Floats = typename L::Floats;
    using Masks = typename L::Masks;
    Floats candidate[3];
    for (int a = 0; a < 3; a++) {
        const Masks towards = (sides.below[a] & ray.upward[a]) | (sides.above[a] & ray.downward[a]);
        const Floats t = sides.numerator.axis[a] / ray.direction.axis[a];
        candidate[a] = L::select(towards, t, L::splat(-1.0f));
    }
    BoxEntry<L> entry;
    entry.yBeyond = candidate[1] > candidate[0];
    const Floats xy = L::select(entry.yBeyond, candidate[1], candidate[0]);
    entry.zBeyond = candidate[2] > xy;
    entry.distance = L::select(entry.zBeyond, candidate[2], xy);
    entry.axis = L::select(entry.zBeyond, L::splat(2), entry.yBeyond & L::splat(1));
    return entry;
}

// A sign bit on the entered face's distance (-0, or the -1 of no candidate) misses; so does
// a hit point whose other two coordinates do not lie on the face, within its bounds widened
// by the face tolerance (low - faceTolerance, high + faceTolerance).
template <class L>
LaneHits<L> hitBoxes(const BoxEntry<L>& entry, const Vec3Lanes<L>& lowWithTolerance,
                     const Vec3Lanes<L>& highWithTolerance, const RayLanes<L>& ray)
{
    using Floats = typename L::Floats;
    using Masks = typename L::Masks;
    Masks outside[3];
    for (int a = 0; a < 3; a++) {
        const Floats p = entry.distance * ray.direction.axis[a] + ray.origin.axis[a];
        outside[a] = (p < lowWithTolerance.axis[a]) | (p > highWithTolerance.axis[a]);
    }
    const Masks yWins = ~entry.zBeyond & entry.yBeyond;
    const Masks off = (outside[0] & (entry.yBeyond | entry.zBeyond)) | (outside[1] & ~yWins) |
                      (outside[2] & ~entry.zBeyond);
    return LaneHits<L>{entry.distance, entry.axis, ~(signMask<L>(entry.distance) | off)};
}

// The outward normal of the face a box's test entered on the axis: the face below the slab
// where the origin lies below it, else the one above.
inline Vec3 enteredFaceNormal(int axis, float origin, float low, float high, float centre,
                              float inverseHalfSize)
{
    const float face = origin < low ? low : high;
    const float n = (face - centre) * inverseHalfSize;
    return Vec3{axis == 0 ? n : 0.0f, axis == 1 ? n : 0.0f, axis == 2 ? n : 0.0f};
}

// ---- Sphere ----

// The sphere's test of a negative value: the sign bit set, except -0 (which counts as zero),
// so a not-a-number with its sign bit set is negative too. Read as unsigned, the bits exceed
// those of -0; with the sign bit flipped, that is a signed compare with zero.
template <class L>
typename L::Masks negative(typename L::Floats value)
{
    using Masks = typename L::Masks;
    return ((Masks)value ^ L::splat(INT32_MIN)) > L::splat(0);
}

// A sphere's centre as seen from a ray's origin: centre - origin and its squared length. For
// primary rays the frame's values from the eye.
template <class L>
struct SphereFromOrigin {
    Vec3Lanes<L> toCentre;
    typename L::Floats distanceSquared;
};

template <class L>
SphereFromOrigin<L> sphereFromOrigin(const Vec3Lanes<L>& centre, const Vec3Lanes<L>& origin)
{
    SphereFromOrigin<L> seen;
    for (int a = 0; a < 3; a++)
        seen.toCentre.axis[a] = centre.axis[a] - origin.axis[a];
    seen.distanceSquared = dotLanes<L>(seen.toCentre, seen.toCentre);
    return seen;
}

// Where a ray's line meets a sphere: b - s and b + s, with b the centre's distance along the
// ray and s = sqrt(h) half the chord, h = r^2 - (|centre - origin|^2 - b^2). A ray pointing
// away from the centre (b < 0) misses even when it starts inside, and so does one passing
// beside it (h < 0).
template <class L>
struct SphereRoots {
    typename L::Floats nearer;
    typename L::Floats farther;
    typename L::Masks crossed;
};

template <class L>
SphereRoots<L> sphereRoots(const SphereFromOrigin<L>& seen, typename L::Floats radiusSquared,
                           const Vec3Lanes<L>& direction)
{
    using Floats = typename L::Floats;
    const Floats b = dotLanes<L>(seen.toCentre, direction);
    const Floats h = radiusSquared - (seen.distanceSquared - b * b);
    const Floats s = L::root(h);
    return SphereRoots<L>{b - s, b + s, ~(negative<L>(b) | negative<L>(h))};
}

// Any ray: the first root not behind the origin.
template <class L>
LaneHits<L> firstRootAhead(const SphereRoots<L>& roots)
{
    const typename L::Masks nearerBehind = negative<L>(roots.nearer);
    return LaneHits<L>{L::select(nearerBehind, roots.farther, roots.nearer), L::splat(0),
                       roots.crossed & ~(nearerBehind & negative<L>(roots.farther))};
}

// A primary ray: the nearer root, the eye being meant to lie outside every sphere (from
// inside one, that root lies behind the eye, and the caller rejects it).
template <class L>
LaneHits<L> nearerRoot(const SphereRoots<L>& roots)
{
    return LaneHits<L>{roots.nearer, L::splat(0), roots.crossed};
}

// The outward unit normal at a point on the sphere.
inline Vec3 sphereNormal(const Vec3& point, const Vec3& centre, float inverseRadius)
{
    return scale(subtract(point, centre), inverseRadius);
}

}  // namespace
