// tracing.h -- tracing one ray with its shading, shadows and reflection, a thread's tracing
// state, and the frame's objects packed for the tracer
#pragma once

#include <cstdint>

#include "trace/camera.h"
#include "trace/counters.h"
#include "trace/lights.h"
#include "trace/objects.h"
#include "trace/scene.h"

// One sampled trace pixel: what the primary ray saw, and its colour (never clamped).
struct Sample {
    uint32_t signature;
    Vec3 colour;
};

// The frame's objects packed for the tracer, so that it tests several at once and calls no
// virtual operation; what it holds is the tracer's own. Packed once per frame, after every
// object's prepareFrame, and read only while the frame is traced; the tracer gives the same
// samples with it as without.
struct PackedScene;

// An empty packed scene, for the life of its owner (never null: failing memory ends the
// process), and its end.
PackedScene* newPackedScene();
void deletePackedScene(PackedScene* packed);

// Packs the scene's objects as they stand, for the view every object was prepared for. False,
// with nothing packed, when an object is of a class the packing does not know (a Plane, Box
// or Sphere exactly): the tracer then asks every object through its virtual operations.
bool packScene(PackedScene& packed, const Scene& scene, const Camera& view);

// What one tracing thread carries from ray to ray: the scene it traces, the rays it counted
// and its shadow cache, the object that last blocked a shadow ray towards each light. The
// cache outlives frames; a new scene must forget it, since it may point at objects no longer
// in the list. With a packed scene (of the same objects) the tracer searches that; without,
// it asks the objects themselves. Its lights always come from the scene.
struct TraceState {
    const Scene* scene = nullptr;  // set by whoever traces with it: the sampler, each frame
    RayCounters counters;
    SceneObject* lastOccluder[lightCapacity] = {};
    // Where each last occluder was in the packed scene, so that it need not be looked for.
    int lastOccluderPosition[lightCapacity] = {-1, -1, -1, -1};
    const PackedScene* packed = nullptr;
};

void forgetShadowCache(TraceState& state);

// A primary ray from the eye along a unit direction, as traceRay takes it.
inline Ray primaryRay(const Vec3& eye, const Vec3& unitDirection)
{
    Ray ray;
    ray.origin = eye;
    ray.direction = unitDirection;
    ray.nearest = farAway;
    ray.hitObject = nullptr;
    ray.hitIndex = 0;
    return ray;
}

// Traces a ray at bounce level 0 (primary, through trace pixel column, row) or 1
// (reflection), and fills the sample with its signature and colour. Counts the rays in the
// state and uses and updates its shadow cache. Needs every object prepared for the frame.
void traceRay(TraceState& state, Ray& ray, Sample& sample, int level, int column, int row);

// The primary rays through count trace pixels (columns[k], rows[k]) of the view the scene
// was packed for, from its eye, into samples[k]: for each the sample and the counts of
// traceRay at level 0 with primaryRay(view.eye, unitPixelDirection(...)). With a packed scene
// they are traced together, a packet per vector, and a packet's shadow rays towards a light
// ask its last occluder together: each of them that the occluder blocks counts as a cache
// hit, and the first object in list order that blocks any of the others becomes the light's
// last occluder. So only shadowCacheHits may differ from tracing them one by one.
void tracePixels(TraceState& state, const Camera& view, int count, const int32_t columns[],
                 const int32_t rows[], Sample samples[]);
