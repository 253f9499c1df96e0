// sphere.cpp -- the sphere: per-frame eye values, its screen rectangle, and ray intersection
#include <algorithm>
#include <cmath>

#include "hit_tests.h"
#include "trace/objects.h"
#include "pixels.h"

// Trace pixels added on every side of the estimated rectangle.
constexpr int sphereRectMargin = 4;

void Sphere::setSphere(Vec3 newCentre, float newRadius)
{
    centre = newCentre;
    radius = newRadius;
    inverseRadius = 1.0f / radius;
    radiusSquared = radius * radius;
}

// The quick estimate from the centre c (in view space) and two points on the sphere: its
// apparent radius along the camera's right and up axes at the centre's depth, plus a
// margin. False when a point lies behind the eye or projects too far out to convert.
static bool estimateRect(const Sphere& sphere, const Camera& view, const Vec3& c, ScreenRect& rect)
{
    float cx = projectColumn(view, c);
    float cy = projectRow(view, c);
    Vec3 e = viewSpace(view, add(sphere.centre, scale(view.right, sphere.radius)));
    if (!(e.z > 0.0f))
        return false;
    float ex = projectColumn(view, e);
    Vec3 u = viewSpace(view, add(sphere.centre, scale(view.up, sphere.radius)));
    if (!(u.z > 0.0f))
        return false;
    float ey = projectRow(view, u);
    if (!withinPixelLimit(cx) || !withinPixelLimit(cy) || !withinPixelLimit(ex) ||
        !withinPixelLimit(ey))
        return false;

    int dx = static_cast<int>(std::fabs(ex - cx) * view.tanHalfFovX);
    int dy = static_cast<int>(std::fabs(ey - cy));
    int ix = static_cast<int>(cx);
    int iy = static_cast<int>(cy);
    rect.minColumn = ix - dx - sphereRectMargin;
    rect.maxColumn = ix + dx + sphereRectMargin;
    rect.minRow = iy - dy - sphereRectMargin;
    rect.maxRow = iy + dy + sphereRectMargin;
    return true;
}

// Range [low, high] of side / depth over a sphere that lies wholly in front of the eye's
// plane (depth > radius): the slopes of the two planes through the eye that touch it and
// contain the other image axis.
static void tangentSlopes(double side, double depth, double radius, double& low, double& high)
{
    double a = depth * depth - radius * radius;
    double root = radius * std::sqrt(side * side + a);
    low = (side * depth - root) / a;
    high = (side * depth + root) / a;
}

// Real trace column or row of a slope, widened to whole pixels with one pixel to spare for
// the rounding of the rays, and kept where an int holds it.
static int pixelBelow(double slope, double tanHalfFov, int halfSize)
{
    double position = std::floor((slope / tanHalfFov + 1.0) * halfSize) - 1.0;
    return static_cast<int>(std::clamp(position, -double(pixelLimit), double(pixelLimit)));
}

static int pixelAbove(double slope, double tanHalfFov, int halfSize)
{
    double position = std::ceil((slope / tanHalfFov + 1.0) * halfSize) + 1.0;
    return static_cast<int>(std::clamp(position, -double(pixelLimit), double(pixelLimit)));
}

// Grows rect to hold the sphere's whole perspective image, which away from the view's
// centre is an ellipse stretched beyond the quick estimate. c is the centre in view space.
static void includeExactImage(const Sphere& sphere, const Camera& view, const Vec3& c,
                              ScreenRect& rect)
{
    const int halfWidth = view.traceWidth / 2;
    const int halfHeight = view.traceHeight / 2;
    double low, high;
    tangentSlopes(c.x, c.z, sphere.radius, low, high);
    rect.minColumn = std::min(rect.minColumn, pixelBelow(low, view.tanHalfFovX, halfWidth));
    rect.maxColumn = std::max(rect.maxColumn, pixelAbove(high, view.tanHalfFovX, halfWidth));
    tangentSlopes(c.y, c.z, sphere.radius, low, high);
    rect.minRow = std::min(rect.minRow, pixelBelow(low, view.tanHalfFovY, halfHeight));
    rect.maxRow = std::max(rect.maxRow, pixelAbove(high, view.tanHalfFovY, halfHeight));
}

// Per-frame values for primary rays, and the screen rectangle. A sphere reaching the eye's
// plane has an unbounded image: it is tested at every pixel.
void Sphere::prepareFrame(const Camera& view)
{
    const SphereFromOrigin<Lanes1> fromEye =
        sphereFromOrigin<Lanes1>(oneLane(centre), oneLane(view.eye));
    eyeToCentre = onlyLane(fromEye.toCentre);
    eyeDistanceSquared = onlyLane(fromEye.distanceSquared);
    coversAll = false;
    screenRect = ScreenRect{view.traceWidth, 0, view.traceHeight, 0};

    Vec3 c = viewSpace(view, centre);
    if (!(c.z - radius > 0.0f)) {
        coversAll = true;
    } else {
        ScreenRect estimate = screenRect;
        if (estimateRect(*this, view, c, estimate)) {
            includeExactImage(*this, view, c, estimate);
            screenRect = estimate;
        } else {
            coversAll = true;
        }
    }

    if (screenRect.minColumn < 0)
        screenRect.minColumn = 0;
    if (screenRect.minRow < 0)
        screenRect.minRow = 0;
    if (screenRect.maxColumn >= view.traceWidth)
        screenRect.maxColumn = view.traceWidth - 1;
    if (screenRect.maxRow >= view.traceHeight)
        screenRect.maxRow = view.traceHeight - 1;
}

// The nearer root of the ray from the eye, with the frame's values.
int Sphere::intersectPrimary(const Vec3& direction, Hit& hit) const
{
    const SphereFromOrigin<Lanes1> fromEye = {oneLane(eyeToCentre), oneLane(eyeDistanceSquared)};
    const LaneHits<Lanes1> found =
        nearerRoot(sphereRoots<Lanes1>(fromEye, oneLane(radiusSquared), oneLane(direction)));
    if (onlyLane(found.hit) == 0)
        return 0;
    hit.t[0] = onlyLane(found.distance);
    hit.part = 0;
    return 1;
}

// Both roots that are not behind the origin, nearest first.
int Sphere::intersect(const Ray& ray, Hit& hit) const
{
    const SphereRoots<Lanes1> roots =
        sphereRoots<Lanes1>(sphereFromOrigin<Lanes1>(oneLane(centre), oneLane(ray.origin)),
                            oneLane(radiusSquared), oneLane(ray.direction));
    const LaneHits<Lanes1> found = firstRootAhead(roots);
    if (onlyLane(found.hit) == 0)
        return 0;
    hit.t[0] = onlyLane(found.distance);
    hit.part = 0;
    if (onlyLane(negative<Lanes1>(roots.nearer) | negative<Lanes1>(roots.farther)) != 0)
        return 1;
    hit.t[1] = onlyLane(roots.farther);
    return 2;
}

void Sphere::surfaceNormal(const Vec3& point, const Hit&, Vec3& out) const
{
    out = sphereNormal(point, centre, inverseRadius);
}
