// plane.cpp -- the infinite ground plane N.X + planeConstant = 0
#include "trace/trace.h"

void Plane::setPlane(Vec3 P, Vec3 N)
{
    normal = N;
    normalise(normal);
    planeConstant = dot(P, normal);
}

void Plane::prepareFrame(const Camera& view)
{
    primaryNumerator = -(dot(normal, view.eye) + planeConstant);
}

// Unbounded: it never computes a screen rectangle.
bool Plane::coversPixel(int, int) const
{
    return true;
}

int Plane::intersectPrimary(const Vec3& direction, Hit& hit) const
{
    float den = dot(normal, direction);
    if (den == 0.0f)
        return 0;
    hit.t[0] = primaryNumerator / den;
    hit.part = 0;
    return 1;
}

int Plane::intersect(const Ray& ray, Hit& hit) const
{
    float den = dot(normal, ray.direction);
    if (den == 0.0f)
        return 0;
    hit.t[0] = -(dot(normal, ray.origin) + planeConstant) / den;
    hit.part = 0;
    return 1;
}

// The same normal from either side: shading does not need it to face the ray.
void Plane::surfaceNormal(const Vec3&, const Hit&, Vec3& out) const
{
    out = normal;
}
