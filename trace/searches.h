// searches.h -- the tracer's two ways of searching the scene for a ray: through the objects'
// own operations, and through the packed scene a group of lanes at a time (internal to
// trace/, and the entry points of its tests)
#pragma once

#include <cstdint>

#include "trace/objects.h"
#include "trace/scene.h"
#include "trace/tracing.h"

// ---- Through the objects' own operations, for any object of any class ----

// Nearest object on the ray, in list order so that the earlier of two equal distances wins.
// Primary rays (level 0) use the per-frame eye values and skip objects whose rectangle
// excludes the pixel; a reflection skips the object it leaves (ray.hitObject). Fills the
// ray's nearest, hitObject and hitIndex, and nearestHit with the nearest hit's record.
void findNearestThroughObjects(const Scene& scene, Ray& ray, int level, int column, int row,
                               Hit& nearestHit);

// What blocks a shadow ray before its nearest (the light): the light's last occluder
// (cached, or null) unless it is the shaded object, and then the first blocker in list order
// that is neither. The shaded object is never asked: the ray leaves its surface, and by
// rounding it could "block" its own point.
struct ObjectOccluder {
    SceneObject* object;  // or null
    bool cached;          // it was the light's last occluder
};
ObjectOccluder findOccluderThroughObjects(const Scene& scene, const Ray& shadow,
                                          const SceneObject* shaded, SceneObject* cached);

// ---- Through the packed scene ----

// What blocks a shadow ray: the list position of the blocker, or -1, and whether it was the
// light's last occluder.
struct PackedOccluder {
    int position;
    bool cached;
};

// The searches over a packed scene, each with every test compiled into it for one lane width
// in a unit of its own: packed_sse2.cpp and packed_avx2.cpp. packSceneInLanes chooses them.
struct PackedSearches {
    // traceRay over the packed scene: the same samples, counts and cache as through the
    // objects' own operations.
    void (*trace)(TraceState& state, const PackedScene& packed, Ray& ray, Sample& sample,
                  int level, int column, int row);
    // findNearestThroughObjects over the packed scene, which also leaves in nearestHit the
    // part and the surface normal at the hit point (the point traceRay moves the ray's origin
    // to), as the object's hitPart and surfaceNormal give them. A reflection's object left is
    // found at ray.hitIndex - 1 where it is there.
    void (*nearest)(const PackedScene& packed, Ray& ray, int level, int column, int row,
                    Hit& nearestHit);
    // findOccluderThroughObjects over the packed scene, by list positions: shaded and cached
    // (the light's last occluder) are positions, -1 for none.
    PackedOccluder (*occluder)(const PackedScene& packed, const Ray& shadow, int shaded,
                               int cached);
    // tracePixels over the packed scene, a packet of rays a lane width at a time.
    void (*pixels)(TraceState& state, const PackedScene& packed, const Camera& view, int count,
                   const int32_t* columns, const int32_t* rows, Sample* samples);
};

extern const PackedSearches packedSearchesSse2;  // four lanes
extern const PackedSearches packedSearchesAvx2;  // eight: only where the processor has AVX2
