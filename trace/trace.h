// trace.h -- what the ray tracer offers: vectors, the view of a frame, scene objects and their
// shapes, the lights, and tracing one ray with its shading, shadows and reflection
#pragma once

#include <cstdint>

#include "trace/camera.h"
#include "trace/vec3.h"

class SceneObject;

constexpr float farAway = 1e37f;           // where every nearest-hit search starts
constexpr float faceTolerance = 0.00001f;  // how far past a box face's border a ray still hits

struct Ray {
    Vec3 origin;            // moved to the hit point by traceRay
    Vec3 direction;         // unit length
    float nearest;          // only hits closer than this are accepted
    SceneObject* hitObject; // on return the nearest hit; on entry to a reflection, the object left
    int hitIndex;           // position of hitObject in objectList plus 1, or 0
};

// Inclusive bounds, in trace pixels, of where a primary ray may hit an object.
struct ScreenRect {
    int minColumn, maxColumn, minRow, maxRow;
};

// One sampled trace pixel: what the primary ray saw, and its colour (never clamped).
struct Sample {
    uint32_t signature;
    Vec3 colour;
};

// What an intersection found: up to two distances, nearest first, and what the tracer asks
// of the nearest hit afterwards. It belongs to the ray's tracer, not to the object, so that
// any number of threads can intersect one object at once.
struct Hit {
    float t[2];
    int part;     // which part of the object was met (0..3): a box's face axis, else 0
    Vec3 normal;  // a box's outward face normal; other shapes work theirs out from the point
};

class SceneObject {
public:
    float reflectivity = 0.0f;  // exactly 0: casts no reflection ray
    float surfaceWeight = 1.0f; // weight of the own colour when a reflection is added
    ScreenRect screenRect = {0, 0, 0, 0};
    bool coversAll = false;     // screenRect cannot be trusted this frame
    Vec3 colour = {0.0f, 0.0f, 0.0f};

    virtual ~SceneObject() = default;

    // Once per frame, after the camera and the animation, before any ray is traced.
    virtual void prepareFrame(const Camera& view) = 0;
    // May a primary ray through this trace pixel hit the object? Never false where it is
    // visible.
    virtual bool coversPixel(int column, int row) const;
    // The primary ray from the eye of the last prepareFrame along a unit direction; writes
    // one distance.
    virtual int intersectPrimary(const Vec3& direction, Hit& hit) const = 0;
    // Any ray; writes up to two distances, nearest first, and returns how many.
    virtual int intersect(const Ray& ray, Hit& hit) const = 0;
    // Which part (0..3) the intersection that filled hit met.
    virtual int hitPart(const Hit& hit) const;
    // Unit normal at a point found by the intersection that filled hit.
    virtual void surfaceNormal(const Vec3& point, const Hit& hit, Vec3& normal) const = 0;
};

// The infinite plane N.X + planeConstant = 0.
class Plane : public SceneObject {
public:
    Vec3 normal = {0.0f, 0.0f, 0.0f};
    float planeConstant = 0.0f;
    float primaryNumerator = 0.0f;

    // Normalises N; the plane passes through -P, not P.
    void setPlane(Vec3 P, Vec3 N);

    void prepareFrame(const Camera& view) override;
    bool coversPixel(int column, int row) const override;
    int intersectPrimary(const Vec3& direction, Hit& hit) const override;
    int intersect(const Ray& ray, Hit& hit) const override;
    void surfaceNormal(const Vec3& point, const Hit& hit, Vec3& normal) const override;
};

// A solid box with faces parallel to the coordinate planes.
class Box : public SceneObject {
public:
    Vec3 centre = {0.0f, 0.0f, 0.0f};
    Vec3 halfSize = {1.0f, 1.0f, 1.0f};
    Vec3 eye = {0.0f, 0.0f, 0.0f};
    Vec3 inverseHalfSize = {1.0f, 1.0f, 1.0f};
    Vec3 corners[8] = {};

    void setBox(Vec3 centre, Vec3 halfSize);

    void prepareFrame(const Camera& view) override;
    int intersectPrimary(const Vec3& direction, Hit& hit) const override;
    int intersect(const Ray& ray, Hit& hit) const override;
    int hitPart(const Hit& hit) const override;
    void surfaceNormal(const Vec3& point, const Hit& hit, Vec3& normal) const override;
};

class Sphere : public SceneObject {
public:
    float radius = 1.0f;
    Vec3 centre = {0.0f, 0.0f, 0.0f};
    float radiusSquared = 1.0f;
    float inverseRadius = 1.0f;
    Vec3 eyeToCentre = {0.0f, 0.0f, 0.0f};
    float eyeDistanceSquared = 0.0f;

    void setSphere(Vec3 centre, float radius);

    void prepareFrame(const Camera& view) override;
    int intersectPrimary(const Vec3& direction, Hit& hit) const override;
    int intersect(const Ray& ray, Hit& hit) const override;
    void surfaceNormal(const Vec3& point, const Hit& hit, Vec3& normal) const override;
};

// Every object of the scene in list order; position + 1 is an object's hit index.
constexpr uint32_t objectCapacity = 100;
extern SceneObject* objectList[objectCapacity];
extern uint32_t objectCount;

// Appends to objectList; past its capacity nothing is added and the answer is false.
bool addObject(SceneObject* object);

struct Light {
    Vec3 position;
    Vec3 colour;
};

// The scene's lights: written by the scene set-up; lightCount also by the key command that
// switches one light off and on, and by the tools. Only read while a frame is traced.
constexpr int lightCapacity = 4;
extern Light lights[lightCapacity];
extern uint32_t lightCount;  // 1 or 2 lights shade

// The rays of one frame, as the window title shows them.
struct RayCounters {
    int raysTotal = 0;        // every tracer call at either level, and every shadow ray
    int primaryRays = 0;      // counted by the sampler, which casts them
    int shadowRays = 0;
    int shadowCacheHits = 0;  // shadow rays answered by the light's last occluder
};

// Adds the counts of b to a.
void addRayCounters(RayCounters& a, const RayCounters& b);

// ---- The frame's scene, packed for the tracer ----

// The objects of objectList side by side, a kind at a time, with what the frame's view makes
// of them, so that the tracer tests several at once (four with SSE2, eight with AVX2) and
// calls no virtual operation in its searches. Made once per frame by packScene, after every
// object's prepareFrame, and read only while the frame is traced; the tracer gives the same
// samples with it as without.
constexpr int packedLanesMost = 8;
// Room for every object, and for a full group of lanes read from the last one on.
constexpr int packedRoom = static_cast<int>(objectCapacity) + packedLanesMost;

// A frame's screen rectangles, by list position: coversAll is -1 where set, and for planes.
struct PackedRects {
    alignas(32) int32_t minColumn[packedRoom];
    alignas(32) int32_t maxColumn[packedRoom];
    alignas(32) int32_t minRow[packedRoom];
    alignas(32) int32_t maxRow[packedRoom];
    alignas(32) int32_t coversAll[packedRoom];
};

struct PackedPlanes {
    alignas(32) float normal[3][packedRoom];
    alignas(32) float planeConstant[packedRoom];
    alignas(32) float primaryNumerator[packedRoom];
};

struct PackedSpheres {
    alignas(32) float centre[3][packedRoom];
    alignas(32) float radiusSquared[packedRoom];
    alignas(32) float inverseRadius[packedRoom];
    alignas(32) float eyeToCentre[3][packedRoom];
    alignas(32) float eyeDistanceSquared[packedRoom];
};

struct PackedBoxes {
    alignas(32) float low[3][packedRoom];   // centre - halfSize, as the slab test forms it
    alignas(32) float high[3][packedRoom];  // centre + halfSize
    alignas(32) float lowWithTolerance[3][packedRoom];   // low - faceTolerance
    alignas(32) float highWithTolerance[3][packedRoom];  // high + faceTolerance
    alignas(32) float centre[3][packedRoom];
    alignas(32) float inverseHalfSize[3][packedRoom];
    // How far from the centre a point the slab test hits can lie: the half diagonal, the
    // face tolerance and room for rounding, many times over.
    alignas(32) float reach[packedRoom];
    // From the eye, per axis: the face a primary ray may enter (all bits set where the eye
    // lies below the slab, or above it) and the numerator of its distance, face - eye.
    alignas(32) int32_t eyeBelow[3][packedRoom];
    alignas(32) int32_t eyeAbove[3][packedRoom];
    alignas(32) float eyeNumerator[3][packedRoom];
};

enum PackedKind { packedPlane, packedSphere, packedBox, packedKinds };

struct TraceScene {
    // Consecutive objects of one kind in list order, tested in the lanes of one vector.
    struct Group {
        int kind;
        int at;     // its first lane's index in the kind's arrays
        int first;  // its first lane's position in objectList
        int held;   // the lanes that hold its objects, as bits
    };
    Group groups[objectCapacity];
    int groupCount = 0;
    SceneObject* objects[objectCapacity];
    int objectCount = 0;
    int packedCount[packedKinds] = {};
    Vec3 eye = {0.0f, 0.0f, 0.0f};
    int lanes = 4;  // objects tested at once: 4 (SSE2) or 8 (AVX2)
    PackedRects rects;
    PackedPlanes planes;
    PackedSpheres spheres;
    PackedBoxes boxes;
};

// The most objects this processor tests at once: 8 with AVX2, else 4.
int widestPackedLanes();

// Packs objectList as it stands, for the view every object was prepared for, to be tested
// lanes at a time (4, or 8 where widestPackedLanes allows it). False, with nothing packed,
// when an object is of a class the packing does not know (a Plane, Box or Sphere exactly):
// the tracer then asks every object through its virtual operations.
bool packScene(TraceScene& scene, const Camera& view, int lanes = widestPackedLanes());

// What one tracing thread carries from ray to ray: the rays it counted and its shadow cache,
// the object that last blocked a shadow ray towards each light. The cache outlives frames;
// a new scene must forget it, since it may point at objects no longer in the list. With a
// packed scene the tracer searches that; without, it asks the objects themselves.
struct TraceState {
    RayCounters counters;
    SceneObject* lastOccluder[lightCapacity] = {};
    // Where each last occluder was in the packed scene, so that it need not be looked for.
    int lastOccluderPosition[lightCapacity] = {-1, -1, -1, -1};
    const TraceScene* scene = nullptr;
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
