// objects.h -- the scene's objects: rays and what their intersections find, the object
// classes (plane, box, sphere)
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
    int hitIndex;           // position of hitObject in the scene's objects plus 1, or 0
};

// Inclusive bounds, in trace pixels, of where a primary ray may hit an object.
struct ScreenRect {
    int minColumn, maxColumn, minRow, maxRow;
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
