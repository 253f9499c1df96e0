// packed_scene.h -- the tracer's searches over the frame's packed scene (internal to trace/)
#pragma once

#include "trace/trace.h"

// traceRay over the packed scene: the same samples, counts and cache as through the objects'
// own tests, with every search and test compiled into one function for the lane width.
void tracePacked(TraceState& state, const TraceScene& scene, Ray& ray, Sample& sample,
                 int level, int column, int row);

// The nearest hit of a ray among the packed objects, as the objects' virtual operations find
// it: list order decides equal distances, primary rays (level 0) skip objects whose rectangle
// excludes the pixel, a reflection skips the object it leaves (ray.hitObject, at
// ray.hitIndex - 1). Fills the ray's nearest, hitObject and hitIndex, and nearestHit with
// the distance, the part and the surface normal at the hit point (the point traceRay moves
// the ray's origin to), as the object's hitPart and surfaceNormal give them.
void findNearestPacked(const TraceScene& scene, Ray& ray, int level, int column, int row,
                       Hit& nearestHit);

// What blocks a shadow ray: the list position of the blocker, or -1, and whether it was the
// light's last occluder.
struct PackedOccluder {
    int position;
    bool cached;
};

// Does anything block the shadow ray before its nearest (the light)? The object at cached,
// the light's last occluder (-1 for none), is asked first unless it is the shaded one; then
// the first blocker in list order, leaving out both.
PackedOccluder findOccluderPacked(const TraceScene& scene, const Ray& shadow, int shaded,
                                  int cached);

// The object's position in the packed scene, or -1 (also for none).
int listPosition(const TraceScene& scene, const SceneObject* object);
