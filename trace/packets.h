// packets.h -- primary rays traced as packets, a ray per lane: their nearest hits, shading,
// shadow rays and reflections, written once over a lane type for the lane units to compile
// (internal to trace/: included only by packed_sse2.cpp and packed_avx2.cpp)
//
// Neighbouring rays meet the same objects and send their shadow rays to the same light, so a
// packet tests one object against all its rays at once, with the object's fields broadcast
// (hit_tests.h). Lanes part ways by masks: a lane that misses, hits another object, is in
// shadow or needs no reflection is left out of what follows for it, and every lane does what
// shadeRay (shading.h) does for its ray, the same operations in the same order on the same
// 32-bit floats, so that every sample and count is the one-ray tracer's. Only the shadow cache
// is asked differently: a packet's shadow rays towards a light ask the light's last occluder
// together, as it stood when the packet reached the light.
#pragma once

#include <cstdint>

#include "lanes.h"
#include "packed_search.h"

namespace {

template <class L>
bool anyLane(typename L::Masks m)
{
    return L::signs(m) != 0;
}

template <class L>
int lanesIn(typename L::Masks m)
{
    return __builtin_popcount(static_cast<unsigned>(L::signs(m)));
}

// normalise of vec3.h in every lane: a lane whose squared length is not above zero is left
// as it is and gives 0.
template <class L>
typename L::Floats normaliseLanes(Vec3Lanes<L>& v)
{
    using Floats = typename L::Floats;
    const Floats q = v.axis[0] * v.axis[0] + v.axis[1] * v.axis[1] + v.axis[2] * v.axis[2];
    const typename L::Masks positive = q > L::splat(0.0f);
    const Floats length = L::root(q);
    const Floats f = L::splat(1.0f) / length;
    for (int a = 0; a < 3; a++)
        v.axis[a] = L::select(positive, v.axis[a] * f, v.axis[a]);
    return L::select(positive, length, L::splat(0.0f));
}

template <class L>
Vec3Lanes<L> selectVec3(typename L::Masks m, const Vec3Lanes<L>& yes, const Vec3Lanes<L>& no)
{
    return Vec3Lanes<L>{{L::select(m, yes.axis[0], no.axis[0]),
                         L::select(m, yes.axis[1], no.axis[1]),
                         L::select(m, yes.axis[2], no.axis[2])}};
}

// origin + direction * t, as the tracer moves a ray to its hit.
template <class L>
Vec3Lanes<L> pointAlong(const Vec3Lanes<L>& origin, const Vec3Lanes<L>& direction,
                        typename L::Floats t)
{
    Vec3Lanes<L> point;
    for (int a = 0; a < 3; a++)
        point.axis[a] = origin.axis[a] + direction.axis[a] * t;
    return point;
}

// ---- Which objects a packet asks ----

// Objects by list position, as bits in words of 64.
struct ObjectSet {
    static_assert(objectCapacity <= 128, "two words hold every list");
    uint64_t word[2];
};

// Calls visit with each object of the set in list order, until it returns false.
template <class Visit>
void forEachObject(const ObjectSet& set, Visit visit)
{
    for (int w = 0; w < 2; w++)
        for (uint64_t bits = set.word[w]; bits != 0; bits &= bits - 1)
            if (!visit(64 * w + __builtin_ctzll(bits)))
                return;
}

inline void leaveOut(ObjectSet& set, int position)
{
    if (position >= 0)
        set.word[position >> 6] &= ~(static_cast<uint64_t>(1) << (position & 63));
}

// The objects for which chosen(first) gives lanes of a vector from list position first on,
// a vector at a time; vectors start at multiples of the width, which no word boundary cuts.
template <class L, class Choice>
ObjectSet objectsWhere(int objectCount, Choice chosen)
{
    ObjectSet set = {{0, 0}};
    for (int first = 0; first < objectCount; first += L::width) {
        const int held = objectCount - first < L::width ? objectCount - first : L::width;
        const uint64_t bits =
            static_cast<unsigned>(L::signs(chosen(first)) & ((1 << held) - 1));
        set.word[first >> 6] |= bits << (first & 63);
    }
    return set;
}

// A packet's pixels span these columns and rows, both ends included.
struct PixelSpan {
    int minColumn, maxColumn, minRow, maxRow;
};

// The objects whose rectangles meet the packet's span of pixels (or that cover them all).
template <class L>
ObjectSet objectsOverPixels(const PackedScene& packed, const PixelSpan& span)
{
    using Masks = typename L::Masks;
    const int minColumn = span.minColumn, maxColumn = span.maxColumn;
    const int minRow = span.minRow, maxRow = span.maxRow;
    const PackedRects& rects = packed.rects;
    return objectsWhere<L>(packed.objectCount, [&](int first) {
        const Masks outside = (load<Masks>(rects.minColumn + first) > L::splat(maxColumn)) |
                              (load<Masks>(rects.maxColumn + first) < L::splat(minColumn)) |
                              (load<Masks>(rects.minRow + first) > L::splat(maxRow)) |
                              (load<Masks>(rects.maxRow + first) < L::splat(minRow));
        return load<Masks>(rects.coversAll + first) | ~outside;
    });
}

// ---- The nearest hit ----

// The nearest hit of each lane's ray: its distance, the list position of the object (-1
// where none) and the axis of a box's entered face.
template <class L>
struct PacketNearest {
    typename L::Floats distance;
    typename L::Masks position;
    typename L::Masks axis;
};

template <class L>
PacketNearest<L> nothingNear()
{
    return PacketNearest<L>{L::splat(farAway), L::splat(-1), L::splat(0)};
}

// Keeps the hits of the lanes in usable that lie ahead of the origin and nearer than the
// nearest so far; the strict comparison leaves equal distances to the earlier object.
template <class L>
void keepNearer(PacketNearest<L>& best, const LaneHits<L>& found, typename L::Masks usable,
                int position)
{
    const typename L::Masks nearer = usable & found.hit & (found.distance > L::splat(0.0f)) &
                                     (found.distance < best.distance);
    best.distance = L::select(nearer, found.distance, best.distance);
    best.position = L::select(nearer, L::splat(position), best.position);
    best.axis = L::select(nearer, found.axis, best.axis);
}

// coversPixel of the object at a list position for each lane's pixel, both ends included.
template <class L>
typename L::Masks coveringPixels(const PackedRects& rects, int position, typename L::Masks columns,
                                 typename L::Masks rows)
{
    using Masks = typename L::Masks;
    if (rects.coversAll[position] != 0)
        return L::splat(-1);
    const Masks outside = (L::splat(rects.minColumn[position]) > columns) |
                          (columns > L::splat(rects.maxColumn[position])) |
                          (L::splat(rects.minRow[position]) > rows) |
                          (rows > L::splat(rects.maxRow[position]));
    return ~outside;
}

// The test of the object at a list position against every lane's ray.
template <class L, bool fromEye>
LaneHits<L> testObject(const PackedScene& packed, int position, const RayLanes<L>& rays)
{
    const PackedScene::Placement& place = packed.placed[position];
    return testGroup<L, fromEye, OneObject>(packed, place.kind, place.at, rays);
}

// Primary rays from the eye through the lanes' pixels: each object in list order whose
// rectangle holds some lane's pixel.
template <class L>
PacketNearest<L> primaryNearest(const PackedScene& packed, const RayLanes<L>& rays,
                                typename L::Masks columns, typename L::Masks rows,
                                const PixelSpan& span, typename L::Masks active)
{
    PacketNearest<L> best = nothingNear<L>();
    forEachObject(objectsOverPixels<L>(packed, span), [&](int p) {
        const typename L::Masks usable =
            active & coveringPixels<L>(packed.rects, p, columns, rows);
        if (anyLane<L>(usable))
            keepNearer(best, testObject<L, true>(packed, p, rays), usable, p);
        return true;
    });
    return best;
}

// Reflection rays: each object in list order but the one a lane's ray leaves, boxes that
// every ray passes out of reach of left out (boxesOutOfReach).
template <class L>
PacketNearest<L> reflectedNearest(const PackedScene& packed, const SearchRay<L>& rays,
                                  typename L::Masks leaving, typename L::Masks active)
{
    PacketNearest<L> best = nothingNear<L>();
    for (int p = 0; p < packed.objectCount; p++) {
        typename L::Masks usable = active & (leaving != L::splat(p));
        const PackedScene::Placement& place = packed.placed[p];
        if (place.kind == packedBox && anyLane<L>(usable))
            usable &= ~boxesOutOfReach<L, OneObject>(packed.boxes, place.at, rays);
        if (!anyLane<L>(usable))
            continue;
        keepNearer(best, testObject<L, false>(packed, p, rays.lanes), usable, p);
    }
    return best;
}

// ---- Shadow rays ----

// The lanes whose shadow rays the object at a list position blocks before their lights.
template <class L>
typename L::Masks blockingLanes(const PackedScene& packed, int position, const RayLanes<L>& rays,
                                typename L::Floats distance)
{
    const LaneHits<L> found = testObject<L, false>(packed, position, rays);
    return found.hit & (found.distance > L::splat(0.0f)) & (found.distance < distance);
}

// What the shadow rays of some lanes span, from their points to the light, per axis, and
// the largest magnitude of those coordinates.
struct SegmentBounds {
    float low[3];
    float high[3];
    float largest;
};

template <class L>
SegmentBounds segmentBounds(const Vec3Lanes<L>& from, const Vec3& light, typename L::Masks lanes)
{
    const Vec3Lanes<L> ends = selectVec3<L>(lanes, from, splatVec3<L>(light));
    SegmentBounds bounds;
    bounds.largest = 0.0f;
    for (int a = 0; a < 3; a++) {
        const float to = component(light, a);
        const float low = L::lowest(ends.axis[a]);
        const float high = L::highest(ends.axis[a]);
        bounds.low[a] = low < to ? low : to;
        bounds.high[a] = high > to ? high : to;
        const float size = -bounds.low[a] > bounds.high[a] ? -bounds.low[a] : bounds.high[a];
        bounds.largest = size > bounds.largest ? size : bounds.largest;
    }
    return bounds;
}

// The objects that may block some of the segments: those not beyond every segment's bounds
// on some axis. A hit with 0 < t < the distance to the light lies on its segment, to within
// the rounding of the shape's test that its PackedBounds and the slack for the segments'
// coordinates allow for, each many times over; bounds that are not numbers leave nothing out.
template <class L>
ObjectSet objectsNearSegments(const PackedScene& packed, const SegmentBounds& segments)
{
    using Floats = typename L::Floats;
    const PackedBounds& bounds = packed.bounds;
    const Floats scale = L::splat(1.0f + segments.largest);
    return objectsWhere<L>(packed.objectCount, [&](int first) {
        const Floats slack = load<Floats>(bounds.slackPerUnit + first) * scale;
        typename L::Masks beyond = L::splat(0);
        for (int a = 0; a < 3; a++)
            beyond |= (load<Floats>(bounds.high[a] + first) < L::splat(segments.low[a]) - slack) |
                      (load<Floats>(bounds.low[a] + first) > L::splat(segments.high[a]) + slack);
        return ~beyond;
    });
}

// The light's last occluder by list position, or -1.
inline int cachedPosition(const TraceState& state, const PackedScene& packed, int light)
{
    const SceneObject* cached = state.lastOccluder[light];
    const int position = state.lastOccluderPosition[light];
    if (position >= 0 && position < packed.objectCount && packed.objects[position] == cached)
        return position;
    return listPosition(packed, cached);
}

// The lanes in tested whose shadow rays towards the light are blocked by an object other than
// the one they leave (at the list positions of shaded): what the one-ray tracer answers for
// each. The light's last occluder is asked first, for all the lanes at once; every lane it
// blocks counts as a cache hit. The other lanes ask the objects in list order until each is
// blocked or every object asked, and the first object in list order that blocks one of them
// becomes the light's last occluder.
template <class L>
typename L::Masks shadowedLanes(TraceState& state, const PackedScene& packed, int light,
                                const RayLanes<L>& rays, typename L::Floats distance,
                                typename L::Masks shaded, typename L::Masks tested)
{
    using Masks = typename L::Masks;
    Masks open = tested;
    const int cached = cachedPosition(state, packed, light);
    if (cached >= 0) {
        const Masks asked = open & (shaded != L::splat(cached));
        if (anyLane<L>(asked)) {
            const Masks hits = asked & blockingLanes<L>(packed, cached, rays, distance);
            state.counters.shadowCacheHits += lanesIn<L>(hits);
            open &= ~hits;
        }
    }
    if (!anyLane<L>(open))
        return tested;
    ObjectSet candidates = objectsNearSegments<L>(
        packed, segmentBounds<L>(rays.origin, state.scene->lights[light].position, open));
    leaveOut(candidates, cached);
    int found = -1;
    forEachObject(candidates, [&](int p) {
        const Masks asked = open & (shaded != L::splat(p));
        if (!anyLane<L>(asked))
            return true;
        const Masks hits = asked & blockingLanes<L>(packed, p, rays, distance);
        if (!anyLane<L>(hits))
            return true;
        if (found < 0)
            found = p;
        open &= ~hits;
        return anyLane<L>(open);
    });
    if (found >= 0) {
        state.lastOccluder[light] = packed.objects[found];
        state.lastOccluderPosition[light] = found;
    }
    return tested & ~open;
}

// ---- Shading ----

// What shading needs of the objects the lanes hit: normal at the hit point, colour, and the
// weights of a reflection.
template <class L>
struct SurfaceLanes {
    Vec3Lanes<L> normal;
    Vec3Lanes<L> colour;
    typename L::Floats reflectivity;
    typename L::Floats surfaceWeight;
};

// The object's normal at the lanes' hit points, as its own surfaceNormal gives it: a box's
// entered face (from the side of the ray's origin), a sphere's radius, a plane's normal.
template <class L>
Vec3Lanes<L> normalsOf(const PackedScene& packed, int position, const Vec3Lanes<L>& origin,
                       const Vec3Lanes<L>& point, typename L::Masks axis)
{
    const PackedScene::Placement& place = packed.placed[position];
    const int at = place.at;
    Vec3Lanes<L> normal;
    if (place.kind == packedBox) {
        const PackedBoxes& boxes = packed.boxes;
        for (int a = 0; a < 3; a++) {
            const typename L::Floats low = L::splat(boxes.low[a][at]);
            const typename L::Floats face =
                L::select(origin.axis[a] < low, low, L::splat(boxes.high[a][at]));
            const typename L::Floats n =
                (face - L::splat(boxes.centre[a][at])) * L::splat(boxes.inverseHalfSize[a][at]);
            normal.axis[a] = L::select(axis == L::splat(a), n, L::splat(0.0f));
        }
    } else if (place.kind == packedSphere) {
        const PackedSpheres& spheres = packed.spheres;
        const typename L::Floats inverseRadius = L::splat(spheres.inverseRadius[at]);
        for (int a = 0; a < 3; a++)
            normal.axis[a] = (point.axis[a] - L::splat(spheres.centre[a][at])) * inverseRadius;
    } else {
        normal = OneObject::vec3<L>(packed.planes.normal, at);
    }
    return normal;
}

// Gathered object by object: the lanes of a packet mostly hit one or two.
template <class L>
SurfaceLanes<L> surfacesOf(const PackedScene& packed, const PacketNearest<L>& best,
                           typename L::Masks hit, const Vec3Lanes<L>& origin,
                           const Vec3Lanes<L>& point)
{
    SurfaceLanes<L> surface = {};
    int32_t positions[L::width];
    store(positions, best.position);
    for (int pending = L::signs(hit); pending != 0;) {
        const int p = positions[__builtin_ctz(static_cast<unsigned>(pending))];
        const typename L::Masks mine = hit & (best.position == L::splat(p));
        pending &= ~L::signs(mine);
        const SceneObject& object = *packed.objects[p];
        surface.normal = selectVec3<L>(mine, normalsOf<L>(packed, p, origin, point, best.axis),
                                       surface.normal);
        surface.colour = selectVec3<L>(mine, splatVec3<L>(object.colour), surface.colour);
        surface.reflectivity =
            L::select(mine, L::splat(object.reflectivity), surface.reflectivity);
        surface.surfaceWeight =
            L::select(mine, L::splat(object.surfaceWeight), surface.surfaceWeight);
    }
    return surface;
}

// What a packet's rays saw at one level: the signature bits of the level, already shifted,
// and the colour, in the lanes that hit something (others hold 0 and black).
template <class L>
struct PacketShade {
    typename L::Masks signature;
    Vec3Lanes<L> colour;
};

template <class L>
PacketShade<L> traceReflections(TraceState& state, const PackedScene& packed,
                                const Vec3Lanes<L>& from, const Vec3Lanes<L>& along,
                                typename L::Masks leaving, typename L::Masks lanes);

// The mirror directions of the lanes' directions about their unit normals N, of unit length.
template <class L>
Vec3Lanes<L> mirrorLanes(const Vec3Lanes<L>& direction, const Vec3Lanes<L>& N)
{
    Vec3Lanes<L> R;
    const typename L::Floats twiceNormalDirection = L::splat(2.0f) * dotLanes<L>(N, direction);
    for (int a = 0; a < 3; a++)
        R.axis[a] = direction.axis[a] - N.axis[a] * twiceNormalDirection;
    normaliseLanes<L>(R);
    return R;
}

// Light i's share of the colours A of the lanes in hit (points met best, normals N, mirror
// directions R, object colours K): shadow rays where the light faces the surface, then for
// the lanes not blocked the diffuse light and the highlights. Blocked lanes set their shadow
// bit in bits instead.
template <class L>
void addLightLanes(TraceState& state, const PackedScene& packed, uint32_t i,
                   const Vec3Lanes<L>& point, const Vec3Lanes<L>& N, const Vec3Lanes<L>& R,
                   const Vec3Lanes<L>& K, const PacketNearest<L>& best, typename L::Masks hit,
                   Vec3Lanes<L>& A, typename L::Masks& bits)
{
    using Floats = typename L::Floats;
    using Masks = typename L::Masks;
    const Light& light = state.scene->lights[i];
    Vec3Lanes<L> Ld = subtractLanes<L>(splatVec3<L>(light.position), point);
    const Floats distance = normaliseLanes<L>(Ld);
    Floats c = dotLanes<L>(N, Ld);
    // A light behind the surface casts no shadow ray and no diffuse light, but may still
    // give a highlight.
    const Masks behind = c <= L::splat(0.0f);
    c = L::select(behind, L::splat(0.0f), c);
    const Masks tested = hit & ~behind;
    Masks lit = hit;
    if (anyLane<L>(tested)) {
        const int rays = lanesIn<L>(tested);
        state.counters.shadowRays += rays;
        state.counters.raysTotal += rays;
        const Masks shadowed = shadowedLanes<L>(state, packed, static_cast<int>(i),
                                                rayLanes<L>(point, Ld), distance,
                                                best.position, tested);
        bits |= shadowed & L::splat(1 << (shadowBitShift + i));
        lit &= ~shadowed;
    }
    const Vec3 colour = light.colour;
    const Vec3Lanes<L> Lc = splatVec3<L>(colour);
    for (int a = 0; a < 3; a++)
        A.axis[a] = L::select(lit, A.axis[a] + (Lc.axis[a] * c) * K.axis[a], A.axis[a]);
    const Floats s = dotLanes<L>(Ld, R);
    const Masks highlight = lit & (s > L::splat(0.0f));
    if (anyLane<L>(highlight)) {
        const Floats s2 = s * s;
        const Floats s4 = s2 * s2;
        const Floats s8 = s4 * s4;
        for (int a = 0; a < 3; a++)
            A.axis[a] = L::select(highlight, A.axis[a] + Lc.axis[a] * s8, A.axis[a]);
    }
}

// One mirror reflection for the lanes in hit on reflective objects, from their points along
// R, blended into shade by the objects' weights where it meets something.
template <class L>
void addReflectionLanes(TraceState& state, const PackedScene& packed, const Vec3Lanes<L>& point,
                        const Vec3Lanes<L>& R, const PacketNearest<L>& best,
                        const SurfaceLanes<L>& surface, typename L::Masks hit,
                        PacketShade<L>& shade)
{
    using Masks = typename L::Masks;
    const Masks reflecting = hit & ~(surface.reflectivity == L::splat(0.0f));
    if (!anyLane<L>(reflecting))
        return;
    state.counters.raysTotal += lanesIn<L>(reflecting);
    const PacketShade<L> reflected =
        traceReflections<L>(state, packed, point, R, best.position, reflecting);
    // Where the reflection ray hit nothing the sample is left as it is.
    const Masks blended = reflecting & (reflected.signature != L::splat(0));
    for (int a = 0; a < 3; a++)
        shade.colour.axis[a] =
            L::select(blended,
                      shade.colour.axis[a] * surface.surfaceWeight +
                          reflected.colour.axis[a] * surface.reflectivity,
                      shade.colour.axis[a]);
    shade.signature |= reflected.signature;
}

// shadeRay for the lanes in hit, whose rays from origin along direction met best: ambient,
// then per light the shadow rays, diffuse and specular light, and at level 0 one mirror
// reflection of the lanes on reflective objects.
template <class L, int level>
PacketShade<L> shadeHits(TraceState& state, const PackedScene& packed, const Vec3Lanes<L>& origin,
                         const Vec3Lanes<L>& direction, const PacketNearest<L>& best,
                         typename L::Masks hit)
{
    const Vec3Lanes<L> point = pointAlong<L>(origin, direction, best.distance);
    const SurfaceLanes<L> surface = surfacesOf<L>(packed, best, hit, origin, point);
    const Vec3Lanes<L>& N = surface.normal;
    const Vec3Lanes<L>& K = surface.colour;
    typename L::Masks bits = (best.position + L::splat(1)) | (best.axis << partShift);

    Vec3Lanes<L> A;
    for (int a = 0; a < 3; a++)
        A.axis[a] = K.axis[a] * L::splat(ambientFactor);
    const Vec3Lanes<L> R = mirrorLanes<L>(direction, N);
    for (uint32_t i = 0; i < state.scene->lightCount; i++)
        addLightLanes<L>(state, packed, i, point, N, R, K, best, hit, A, bits);

    PacketShade<L> shade;
    shade.signature = hit & (bits << (signatureBitsPerLevel * level));
    shade.colour = selectVec3<L>(hit, A, splatVec3<L>(Vec3{0.0f, 0.0f, 0.0f}));
    if constexpr (level == 0)
        addReflectionLanes<L>(state, packed, point, R, best, surface, hit, shade);
    return shade;
}

// The ray origin's share of a box's reach, lane by lane (searchRay).
template <class L>
typename L::Floats originReach(const Vec3Lanes<L>& origin)
{
    using Floats = typename L::Floats;
    const typename L::Masks magnitude = L::splat(INT32_MAX);
    const Floats x = (Floats)((typename L::Masks)origin.axis[0] & magnitude);
    const Floats y = (Floats)((typename L::Masks)origin.axis[1] & magnitude);
    const Floats z = (Floats)((typename L::Masks)origin.axis[2] & magnitude);
    Floats largest = L::select(x < y, y, x);
    largest = L::select(largest < z, z, largest);
    return L::splat(reachPerUnit) * largest;
}

// Level 1 of the lanes in lanes: from their hit points along their mirror directions,
// leaving the objects they hit.
template <class L>
PacketShade<L> traceReflections(TraceState& state, const PackedScene& packed,
                                const Vec3Lanes<L>& from, const Vec3Lanes<L>& along,
                                typename L::Masks leaving, typename L::Masks lanes)
{
    const SearchRay<L> rays = {rayLanes<L>(from, along), originReach<L>(from)};
    const PacketNearest<L> best = reflectedNearest<L>(packed, rays, leaving, lanes);
    const typename L::Masks hit = lanes & (best.position >= L::splat(0));
    if (!anyLane<L>(hit))
        return PacketShade<L>{L::splat(0), splatVec3<L>(Vec3{0.0f, 0.0f, 0.0f})};
    return shadeHits<L, 1>(state, packed, from, along, best, hit);
}

// ---- Primary rays ----

// The unit directions through the lanes' pixels: pixelDirection and normalise of camera.h and
// vec3.h, in the same order.
template <class L>
Vec3Lanes<L> pixelDirections(const Camera& view, typename L::Masks columns, typename L::Masks rows)
{
    const typename L::Floats c = L::toFloats(columns);
    const typename L::Floats r = L::toFloats(rows);
    const Vec3Lanes<L> base = splatVec3<L>(view.baseDirection);
    const Vec3Lanes<L> across = splatVec3<L>(view.columnStep);
    const Vec3Lanes<L> down = splatVec3<L>(view.rowStep);
    Vec3Lanes<L> direction;
    for (int a = 0; a < 3; a++)
        direction.axis[a] = (base.axis[a] + across.axis[a] * c) + down.axis[a] * r;
    normaliseLanes<L>(direction);
    return direction;
}

// Up to a lane width of primary rays, through the pixels of columns and rows (count of them,
// the rest of the lanes repeating the first), into samples.
template <class L>
void tracePixelPacket(TraceState& state, const PackedScene& packed, const Camera& view,
                      const int32_t* columns, const int32_t* rows, int count, Sample* samples)
{
    using Masks = typename L::Masks;
    int32_t c[L::width];
    int32_t r[L::width];
    PixelSpan span = {columns[0], columns[0], rows[0], rows[0]};
    for (int k = 0; k < L::width; k++) {
        c[k] = columns[k < count ? k : 0];
        r[k] = rows[k < count ? k : 0];
        span.minColumn = c[k] < span.minColumn ? c[k] : span.minColumn;
        span.maxColumn = c[k] > span.maxColumn ? c[k] : span.maxColumn;
        span.minRow = r[k] < span.minRow ? r[k] : span.minRow;
        span.maxRow = r[k] > span.maxRow ? r[k] : span.maxRow;
    }
    const Masks columnLanes = load<Masks>(c);
    const Masks rowLanes = load<Masks>(r);
    const Masks active = laneMask<L>((1 << count) - 1);
    state.counters.raysTotal += count;

    const Vec3Lanes<L> eye = splatVec3<L>(packed.eye);
    const Vec3Lanes<L> direction = pixelDirections<L>(view, columnLanes, rowLanes);
    const PacketNearest<L> best =
        primaryNearest<L>(packed, rayLanes<L>(eye, direction), columnLanes, rowLanes, span, active);
    const Masks hit = active & (best.position >= L::splat(0));
    PacketShade<L> shade = {L::splat(0), splatVec3<L>(Vec3{0.0f, 0.0f, 0.0f})};
    if (anyLane<L>(hit))
        shade = shadeHits<L, 0>(state, packed, eye, direction, best, hit);

    uint32_t signature[L::width];
    float colour[3][L::width];
    store(signature, shade.signature);
    for (int a = 0; a < 3; a++)
        store(colour[a], shade.colour.axis[a]);
    for (int k = 0; k < count; k++)
        samples[k] = Sample{signature[k], Vec3{colour[0][k], colour[1][k], colour[2][k]}};
}

template <class L>
[[gnu::flatten]] void pixelsIn(TraceState& state, const PackedScene& packed, const Camera& view,
                               int count, const int32_t* columns, const int32_t* rows,
                               Sample* samples)
{
    for (int first = 0; first < count; first += L::width) {
        const int n = count - first < L::width ? count - first : L::width;
        tracePixelPacket<L>(state, packed, view, columns + first, rows + first, n,
                            samples + first);
    }
}

}  // namespace
