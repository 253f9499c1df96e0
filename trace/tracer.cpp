// tracer.cpp -- tracing one ray: nearest hit, shading, shadows, reflection
#include "trace/counters.h"
#include "trace/lights.h"
#include "packed_scene.h"
#include "searches.h"
#include "shading.h"
#include "trace/tracing.h"

// Traces rays by one of two routes: when the state holds a packed scene, traceRay and tracePixels
// hand the work to that scene's search table; otherwise shadeRay runs with ObjectsOwnTests, which
// answers its queries by looping over the scene's objects. Both routes work on the caller's
// TraceState, which carries the counters and, for each light, a remembered occluder. The remaining
// functions add up counters and reset that shadow memory.
void addRayCounters(RayCounters& a, const RayCounters& b)
{
    a.raysTotal += b.raysTotal;
    a.primaryRays += b.primaryRays;
    a.shadowRays += b.shadowRays;
    a.shadowCacheHits += b.shadowCacheHits;
}

void forgetShadowCache(TraceState& state)
{
    // Clears every slot up to lightCapacity, not just the lights in use. The entries are raw
    // pointers into a scene's objects, so they must not outlive those objects.
    for (int light = 0; light < lightCapacity; light++) {
        state.lastOccluder[light] = nullptr;
        state.lastOccluderPosition[light] = -1;
    }
}

static inline bool acceptedDistance(float t, float bound)
{
    // Both bounds are strict: a hit at distance 0 or exactly at the bound is refused, and so is a
    // NaN, since its comparisons are false.
    return t > 0.0f && t < bound;
}

void findNearestThroughObjects(const Scene& scene, Ray& ray, int level, int column, int row,
                               Hit& nearestHit)
{
    // Must be read before the reset below: on entry to a reflected ray, hitObject still names the
    // surface it leaves, and skipping that object stops the ray from hitting its own origin.
    SceneObject* skip = level != 0 ? ray.hitObject : nullptr;
    ray.hitObject = nullptr;
    ray.hitIndex = 0;
    for (uint32_t i = 0; i < scene.objectCount; i++) {
        SceneObject* object = scene.objects[i];
        Hit hit;
        if (level == 0) {
            if (!object->coversPixel(column, row) || !object->intersectPrimary(ray.direction, hit))
                continue;
        } else {
            if (object == skip || !object->intersect(ray, hit))
                continue;
        }
        // ray.nearest is both input and output: the caller sets the farthest distance allowed, and
        // each accepted hit shrinks it. With a bound of 100 and hits at 7, 9 and 7, the first 7
        // wins, because 9 and the equal 7 both fail the strict test. On a miss nearestHit is left
        // untouched.
        if (acceptedDistance(hit.t[0], ray.nearest)) {
            ray.nearest = hit.t[0];
            // One-based, so that 0 can mean no hit: scene.objects[2] is reported as 3.
            ray.hitIndex = static_cast<int>(i) + 1;
            ray.hitObject = object;
            nearestHit = hit;
        }
    }
}

static bool blocks(const SceneObject& object, const Ray& shadow)
{
    Hit hit;
    return object.intersect(shadow, hit) && acceptedDistance(hit.t[0], shadow.nearest);
}

ObjectOccluder findOccluderThroughObjects(const Scene& scene, const Ray& shadow,
                                          const SceneObject* shaded, SceneObject* cached)
{
    // Neighbouring rays are often blocked by the same object, so trying the last one first can
    // save the whole scan. Any blocker before the light will do, not the nearest.
    if (cached && cached != shaded && blocks(*cached, shadow))
        return ObjectOccluder{cached, true};
    for (uint32_t i = 0; i < scene.objectCount; i++) {
        SceneObject* object = scene.objects[i];
        // The cached object is left out because it has either failed already or is the shaded
        // object itself.
        if (object != shaded && object != cached && blocks(*object, shadow))
            return ObjectOccluder{object, false};
    }
    return ObjectOccluder{nullptr, false};
}

namespace {

// The scene searched through every object's virtual operations, for scenes that could not
// be packed. Whether a point is in shadow does not depend on what the cache holds; a blocker
// found in the list becomes the light's last occluder.
struct ObjectsOwnTests {
    const Scene& scene;

    void nearest(Ray& ray, int level, int column, int row, Hit& nearestHit) const
    {
        findNearestThroughObjects(scene, ray, level, column, row, nearestHit);
    }
    void surface(const SceneObject& object, const Vec3& point, const Hit& nearestHit,
                 Vec3& normal, int& part) const
    {
        object.surfaceNormal(point, nearestHit, normal);
        part = object.hitPart(nearestHit);
    }
    bool shadowed(TraceState& state, const Ray& shadow, int light, int shaded) const
    {
        const ObjectOccluder found =
            findOccluderThroughObjects(scene, shadow, scene.objects[shaded], state.lastOccluder[light]);
        if (found.cached) {
            state.counters.shadowCacheHits++;
            return true;
        }
        if (found.object == nullptr)
            return false;
        // Replaced only when the scan finds a new blocker; an unblocked ray keeps the old entry
        // for later rays.
        state.lastOccluder[light] = found.object;
        return true;
    }
};

}  // namespace

// Kept out of traceRay, so that the packed scene's rays pass through a call and nothing more.
[[gnu::noinline]] static void traceThroughObjects(TraceState& state, Ray& ray, Sample& sample,
                                                  int level, int column, int row)
{
    // The level becomes a template argument here, and all nonzero levels share one instance:
    // levels 1 and 3 both run shadeRay<1>.
    if (level == 0)
        shadeRay<0>(state, ray, sample, column, row, ObjectsOwnTests{*state.scene});
    else
        shadeRay<1>(state, ray, sample, column, row, ObjectsOwnTests{*state.scene});
}

void traceRay(TraceState& state, Ray& ray, Sample& sample, int level, int column, int row)
{
    if (state.packed != nullptr)
        state.packed->searches->trace(state, *state.packed, ray, sample, level, column, row);
    else
        traceThroughObjects(state, ray, sample, level, column, row);
}

void tracePixels(TraceState& state, const Camera& view, int count, const int32_t columns[],
                 const int32_t rows[], Sample samples[])
{
    if (state.packed != nullptr) {
        state.packed->searches->pixels(state, *state.packed, view, count, columns, rows, samples);
        return;
    }
    for (int k = 0; k < count; k++) {
        Ray ray = primaryRay(view.eye, unitPixelDirection(view, columns[k], rows[k]));
        traceThroughObjects(state, ray, samples[k], 0, columns[k], rows[k]);
    }
}
