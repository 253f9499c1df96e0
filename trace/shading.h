// shading.h -- tracing one ray once the way of searching the scene is chosen: the body that
// the objects' own tests and the packed scene share (internal to trace/)
//
// In an anonymous namespace, as everything the lane units compile (lanes.h says why).
#pragma once

#include "trace/lights.h"
#include "trace/objects.h"
#include "trace/scene.h"
#include "trace/tracing.h"

namespace {

constexpr float ambientFactor = 0.2f;
constexpr int signatureBitsPerLevel = 10;
constexpr int partShift = 6;
constexpr int shadowBitShift = 8;

inline Vec3 multiplyComponents(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x * b.x, a.y * b.y, a.z * b.z};
}

// A search of the scene offers
//   void nearest(Ray& ray, int level, int column, int row, Hit& nearestHit) const
//       the nearest hit in list order, filling the ray's nearest, hitObject and hitIndex;
//   void surface(const SceneObject& object, const Vec3& point, const Hit& nearestHit,
//                Vec3& normal, int& part) const
//       the unit normal and the part at the hit point;
//   bool shadowed(TraceState& state, const Ray& shadow, int light, int shaded) const
//       whether anything but the shaded object (at that list position) blocks the shadow ray
//       before the light, asking the light's last occluder first and keeping the cache.
//
template <int level, class Search>
void shadeRay(TraceState& state, Ray& ray, Sample& sample, int column, int row,
              const Search& search);

// The mirror direction of D about the unit normal N, of unit length.
inline Vec3 mirrorDirection(const Vec3& D, const Vec3& N)
{
    Vec3 R = subtract(D, scale(N, 2.0f * dot(N, D)));
    normalise(R);
    return R;
}

// Light i's share of the colour A of the point hit (normal N, mirror direction R) on an object
// of colour K: a shadow ray where the light faces the surface, then unless it is blocked the
// diffuse light and the highlight. A blocked light sets its shadow bit in bits instead.
template <class Search>
void addLight(TraceState& state, const Search& search, const Ray& ray, const Vec3& hit,
              const Vec3& N, const Vec3& R, const Vec3& K, uint32_t i, Vec3& A, uint32_t& bits)
{
    const Light& light = state.scene->lights[i];
    Ray shadow = {hit, subtract(light.position, hit), 0.0f, nullptr, 0};
    shadow.nearest = normalise(shadow.direction);
    const Vec3& Ld = shadow.direction;
    float c = dot(N, Ld);
    // A light behind the surface casts no shadow ray and no diffuse light, but may still give
    // a highlight.
    if (c <= 0.0f) {
        c = 0.0f;
    } else {
        state.counters.shadowRays++;
        state.counters.raysTotal++;
        if (search.shadowed(state, shadow, static_cast<int>(i), ray.hitIndex - 1)) {
            bits |= 1u << (shadowBitShift + i);
            return;
        }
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

// One mirror reflection from the point hit along R, blended into the sample by the object's
// weights where it meets something.
template <class Search>
void addReflection(TraceState& state, const Search& search, const Ray& ray, const Vec3& hit,
                   const Vec3& R, Sample& sample)
{
    const SceneObject* object = ray.hitObject;
    if (object->reflectivity == 0.0f)
        return;
    Ray reflection = {hit, R, farAway, ray.hitObject, ray.hitIndex};
    Sample reflected;
    shadeRay<1>(state, reflection, reflected, 0, 0, search);
    if (reflection.hitObject) {
        sample.colour = add(scale(sample.colour, object->surfaceWeight),
                            scale(reflected.colour, object->reflectivity));
        sample.signature = sample.signature | reflected.signature;
    }
}

// shadeRay fills the sample with the ray's signature (ten bits per level: hit index, hit part,
// one shadow bit per light) and its colour: ambient, then diffuse and specular light from
// every unshadowed light, and at level 0 one mirror reflection blended in.
template <int level, class Search>
void shadeRay(TraceState& state, Ray& ray, Sample& sample, int column, int row,
              const Search& search)
{
    sample.signature = 0;
    sample.colour = Vec3{0.0f, 0.0f, 0.0f};
    state.counters.raysTotal++;

    Hit nearestHit;
    search.nearest(ray, level, column, row, nearestHit);
    const SceneObject* object = ray.hitObject;
    if (!object)
        return;

    addInPlace(ray.origin, scale(ray.direction, ray.nearest));
    const Vec3 hit = ray.origin;
    Vec3 N;
    int part;
    search.surface(*object, hit, nearestHit, N, part);
    uint32_t bits = static_cast<uint32_t>(ray.hitIndex) | static_cast<uint32_t>(part) << partShift;

    const Vec3& K = object->colour;
    Vec3 A = scale(K, ambientFactor);
    const Vec3 R = mirrorDirection(ray.direction, N);
    for (uint32_t i = 0; i < state.scene->lightCount; i++)
        addLight(state, search, ray, hit, N, R, K, i, A, bits);

    sample.signature = sample.signature | bits << (signatureBitsPerLevel * level);
    sample.colour = A;
    if constexpr (level == 0)
        addReflection(state, search, ray, hit, R, sample);
}

}  // namespace
