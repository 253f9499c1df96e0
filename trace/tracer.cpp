// tracer.cpp -- the lights, and tracing one ray: nearest hit, shading, shadows, reflection
#include "trace/packed_scene.h"
#include "trace/shading.h"
#include "trace/trace.h"

Light lights[lightCapacity];
uint32_t lightCount = 2;

void addRayCounters(RayCounters& a, const RayCounters& b)
{
    a.raysTotal += b.raysTotal;
    a.primaryRays += b.primaryRays;
    a.shadowRays += b.shadowRays;
    a.shadowCacheHits += b.shadowCacheHits;
}

void forgetShadowCache(TraceState& state)
{
    for (int light = 0; light < lightCapacity; light++) {
        state.lastOccluder[light] = nullptr;
        state.lastOccluderPosition[light] = -1;
    }
}

static inline bool acceptedDistance(float t, float bound)
{
    return t > 0.0f && t < bound;
}

// Nearest object on the ray, in list order so that the earlier of two equal distances wins.
// Primary rays (level 0) use the per-frame eye values and skip objects whose rectangle
// excludes the pixel; a reflection skips the object it leaves.
// The nearest hit's record is kept in nearestHit, for its part and normal.
static void findNearestHit(Ray& ray, int level, int column, int row, Hit& nearestHit)
{
    SceneObject* skip = level != 0 ? ray.hitObject : nullptr;
    ray.hitObject = nullptr;
    ray.hitIndex = 0;
    for (uint32_t i = 0; i < objectCount; i++) {
        SceneObject* object = objectList[i];
        Hit hit;
        if (level == 0) {
            if (!object->coversPixel(column, row) || !object->intersectPrimary(ray.direction, hit))
                continue;
        } else {
            if (object == skip || !object->intersect(ray, hit))
                continue;
        }
        if (acceptedDistance(hit.t[0], ray.nearest)) {
            ray.nearest = hit.t[0];
            ray.hitIndex = static_cast<int>(i) + 1;
            ray.hitObject = object;
            nearestHit = hit;
        }
    }
}

// Does anything block the shadow ray before the light? The light's last occluder is tried
// first, unless it is the shaded object; otherwise the first blocker found in the list
// becomes the new last occluder. The shaded object is never asked: the ray leaves its
// surface, and by rounding it could "block" its own point. So whether a point is in shadow
// does not depend on what the cache holds.
static bool shadowed(TraceState& state, const Ray& shadow, int light, int shaded)
{
    Hit hit;
    SceneObject*& lastOccluder = state.lastOccluder[light];
    SceneObject* cached = lastOccluder;
    const SceneObject* shadedObject = objectList[shaded];
    if (cached && cached != shadedObject && cached->intersect(shadow, hit) &&
        acceptedDistance(hit.t[0], shadow.nearest)) {
        state.counters.shadowCacheHits++;
        return true;
    }
    for (uint32_t i = 0; i < objectCount; i++) {
        SceneObject* object = objectList[i];
        if (object == shadedObject || object == cached)
            continue;
        if (object->intersect(shadow, hit) && acceptedDistance(hit.t[0], shadow.nearest)) {
            lastOccluder = object;
            return true;
        }
    }
    return false;
}

namespace {

// The scene searched through every object's virtual operations, for scenes that could not
// be packed.
struct ObjectsOwnTests {
    void nearest(Ray& ray, int level, int column, int row, Hit& nearestHit) const
    {
        findNearestHit(ray, level, column, row, nearestHit);
    }
    void surface(const SceneObject& object, const Vec3& point, const Hit& nearestHit,
                 Vec3& normal, int& part) const
    {
        object.surfaceNormal(point, nearestHit, normal);
        part = object.hitPart(nearestHit);
    }
    bool shadowed(TraceState& state, const Ray& shadow, int light, int shaded) const
    {
        return ::shadowed(state, shadow, light, shaded);
    }
};

}  // namespace

// Kept out of traceRay, so that the packed scene's rays pass through a call and nothing more.
[[gnu::noinline]] static void traceThroughObjects(TraceState& state, Ray& ray, Sample& sample,
                                                  int level, int column, int row)
{
    if (level == 0)
        shadeRay<0>(state, ray, sample, column, row, ObjectsOwnTests{});
    else
        shadeRay<1>(state, ray, sample, column, row, ObjectsOwnTests{});
}

void traceRay(TraceState& state, Ray& ray, Sample& sample, int level, int column, int row)
{
    if (state.scene != nullptr)
        tracePacked(state, *state.scene, ray, sample, level, column, row);
    else
        traceThroughObjects(state, ray, sample, level, column, row);
}
