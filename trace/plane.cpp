// plane.cpp -- the infinite ground plane N.X + planeConstant = 0
#include "hit_tests.h"
#include "trace/objects.h"

void Plane::setPlane(Vec3 P, Vec3 N)
{
    normal = N;
    normalise(normal);
    planeConstant = dot(P, normal);
}

// The numerator of the plane's distance along a ray from the origin, in one lane.
static float numeratorFrom(const Plane& plane, const Vec3& origin)
{
    return onlyLane(planeNumerator<Lanes1>(oneLane(plane.normal), oneLane(plane.planeConstant),
                                           oneLane(origin)));
}

void Plane::prepareFrame(const Camera& view)
{
    primaryNumerator = numeratorFrom(*this, view.eye);
}

// Unbounded: it never computes a screen rectangle.
bool Plane::coversPixel(int, int) const
{
    return true;
}

// The plane's hit test in one lane, from the numerator of the distance.
static int planeHit(const Vec3& normal, float numerator, const Vec3& direction, Hit& hit)
{
    const LaneHits<Lanes1> found =
        hitPlanes<Lanes1>(oneLane(normal), oneLane(numerator), oneLane(direction));
    if (onlyLane(found.hit) == 0)
        return 0;
    hit.t[0] = onlyLane(found.distance);
    hit.part = 0;
    return 1;
}

int Plane::intersectPrimary(const Vec3& direction, Hit& hit) const
{
    return planeHit(normal, primaryNumerator, direction, hit);
}

int Plane::intersect(const Ray& ray, Hit& hit) const
{
    return planeHit(normal, numeratorFrom(*this, ray.origin), ray.direction, hit);
}

// The same normal from either side: shading does not need it to face the ray.
void Plane::surfaceNormal(const Vec3&, const Hit&, Vec3& out) const
{
    out = normal;
}
