// tracer.cpp -- the lights, and tracing one ray: nearest hit, shading, shadows, reflection
#include "trace/packed_scene.h"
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

constexpr float ambientFactor = 0.2f;
constexpr int signatureBitsPerLevel = 10;
constexpr int partShift = 6;
constexpr int shadowBitShift = 8;

static inline Vec3 multiplyComponents(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x * b.x, a.y * b.y, a.z * b.z};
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

// shadowed over the packed scene, which finds the cache's object by its list position.
static bool shadowedPacked(TraceState& state, const TraceScene& scene, const Ray& shadow,
                           int light, int shadedPosition)
{
    const SceneObject* cached = state.lastOccluder[light];
    int cachedPosition = state.lastOccluderPosition[light];
    if (cachedPosition < 0 || cachedPosition >= scene.objectCount ||
        scene.objects[cachedPosition] != cached)
        cachedPosition = listPosition(scene, cached);
    const PackedOccluder found = findOccluderPacked(scene, shadow, shadedPosition, cachedPosition);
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

// Does anything block the shadow ray before the light? The light's last occluder is tried
// first, unless it is the shaded object; otherwise the first blocker found in the list
// becomes the new last occluder. The shaded object is never asked: the ray leaves its
// surface, and by rounding it could "block" its own point. So whether a point is in shadow
// does not depend on what the cache holds.
static bool shadowed(TraceState& state, const Ray& shadow, int light, const SceneObject* shaded,
                     int shadedPosition)
{
    state.counters.shadowRays++;
    state.counters.raysTotal++;
    SceneObject*& lastOccluder = state.lastOccluder[light];
    SceneObject* cached = lastOccluder;
    if (state.scene != nullptr)
        return shadowedPacked(state, *state.scene, shadow, light, shadedPosition);
    Hit hit;
    if (cached && cached != shaded && cached->intersect(shadow, hit) &&
        acceptedDistance(hit.t[0], shadow.nearest)) {
        state.counters.shadowCacheHits++;
        return true;
    }
    for (uint32_t i = 0; i < objectCount; i++) {
        SceneObject* object = objectList[i];
        if (object == shaded || object == cached)
            continue;
        if (object->intersect(shadow, hit) && acceptedDistance(hit.t[0], shadow.nearest)) {
            lastOccluder = object;
            return true;
        }
    }
    return false;
}

// Fills the sample with the ray's signature (ten bits per level: hit index, hit part, one
// shadow bit per light) and its colour: ambient, then diffuse and specular light from every
// unshadowed light, and at level 0 one mirror reflection blended in.
void traceRay(TraceState& state, Ray& ray, Sample& sample, int level, int column, int row)
{
    sample.signature = 0;
    sample.colour = Vec3{0.0f, 0.0f, 0.0f};
    state.counters.raysTotal++;

    Hit nearestHit;
    if (state.scene != nullptr)
        findNearestPacked(*state.scene, ray, level, column, row, nearestHit);
    else
        findNearestHit(ray, level, column, row, nearestHit);
    const SceneObject* object = ray.hitObject;
    if (!object)
        return;

    addInPlace(ray.origin, scale(ray.direction, ray.nearest));
    const Vec3 hit = ray.origin;
    // The packed search gives the normal and the part itself.
    Vec3 N;
    int part;
    if (state.scene != nullptr) {
        N = nearestHit.normal;
        part = nearestHit.part;
    } else {
        object->surfaceNormal(hit, nearestHit, N);
        part = object->hitPart(nearestHit);
    }
    uint32_t bits = static_cast<uint32_t>(ray.hitIndex) | static_cast<uint32_t>(part) << partShift;

    const Vec3& K = object->colour;
    Vec3 A = scale(K, ambientFactor);
    const Vec3& D = ray.direction;
    Vec3 R = subtract(D, scale(N, 2.0f * dot(N, D)));
    normalise(R);

    for (uint32_t i = 0; i < lightCount; i++) {
        const Light& light = lights[i];
        Ray shadow = {hit, subtract(light.position, hit), 0.0f, nullptr, 0};
        shadow.nearest = normalise(shadow.direction);
        const Vec3& Ld = shadow.direction;
        float c = dot(N, Ld);
        // A light behind the surface casts no shadow ray and no diffuse light, but may
        // still give a highlight.
        if (c <= 0.0f) {
            c = 0.0f;
        } else if (shadowed(state, shadow, static_cast<int>(i), object, ray.hitIndex - 1)) {
            bits |= 1u << (shadowBitShift + i);
            continue;
        }
        const Vec3& L = light.colour;
        addInPlace(A, multiplyComponents(scale(L, c), K));
        float s = dot(Ld, R);
        if (s > 0.0f) {
            float s2 = s * s;
            float s4 = s2 * s2;
            addInPlace(A, scale(L, s4 * s4));
        }
    }

    sample.signature = sample.signature | bits << (signatureBitsPerLevel * level);
    sample.colour = A;
    if (level != 0 || object->reflectivity == 0.0f)
        return;

    Ray reflection = {hit, R, farAway, ray.hitObject, ray.hitIndex};
    Sample reflected;
    traceRay(state, reflection, reflected, 1, 0, 0);
    if (reflection.hitObject) {
        sample.colour = add(scale(sample.colour, object->surfaceWeight),
                            scale(reflected.colour, object->reflectivity));
        sample.signature = sample.signature | reflected.signature;
    }
}
