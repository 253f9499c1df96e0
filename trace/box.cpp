// box.cpp -- the axis-aligned box: corner projection for culling and the slab test
#include <cmath>

#include "frame/settings.h"
#include "trace/pixels.h"
#include "trace/trace.h"

void Box::setBox(Vec3 newCentre, Vec3 newHalfSize)
{
    centre = newCentre;
    halfSize = newHalfSize;
    inverseHalfSize = Vec3{1.0f / halfSize.x, 1.0f / halfSize.y, 1.0f / halfSize.z};
    Vec3 low = subtract(centre, halfSize);
    Vec3 high = add(centre, halfSize);
    // Bit a of k picks the larger coordinate on axis a.
    for (int k = 0; k < 8; k++) {
        corners[k] = Vec3{(k & 1) ? high.x : low.x, (k & 2) ? high.y : low.y,
                          (k & 4) ? high.z : low.z};
    }
}

// The rectangle spans the projected corners, since the box's image is their convex hull.
// A corner behind the eye (or one projecting absurdly far out) makes it untrustworthy, and
// the box is then tested at every pixel.
void Box::prepareFrame(const Camera& view)
{
    eye = view.eye;
    coversAll = 0;
    screenRect = ScreenRect{traceWidth, 0, traceHeight, 0};
    for (int k = 0; k < 8; k++) {
        Vec3 v = viewSpace(view, corners[k]);
        if (!(v.z > 0.0f)) {
            coversAll = 1;
            return;
        }
        float column = projectColumn(view, v);
        float row = projectRow(view, v);
        if (!withinPixelLimit(column) || !withinPixelLimit(row)) {
            coversAll = 1;
            return;
        }
        int c = static_cast<int>(column);
        int r = static_cast<int>(row);
        if (c < screenRect.minColumn)
            screenRect.minColumn = c;
        if (c > screenRect.maxColumn)
            screenRect.maxColumn = c;
        if (r < screenRect.minRow)
            screenRect.minRow = r;
        if (r > screenRect.maxRow)
            screenRect.maxRow = r;
    }
}

int Box::intersectPrimary(const Vec3& direction, float& t)
{
    Ray ray = {eye, direction, farAway, nullptr, 0};
    float distances[2];
    if (!intersect(ray, distances))
        return 0;
    t = distances[0];
    return 1;
}

// One axis of the slab test: the face plane the origin lies outside of, if any, and the
// distance to it. An origin within the slab (bounds included) gives no candidate.
static inline void faceCandidate(float o, float d, float low, float high, float& point, float& t)
{
    if (o < low) {
        point = low;
        if (d != 0.0f)
            t = (low - o) / d;
    } else if (o > high) {
        point = high;
        if (d != 0.0f)
            t = (high - o) / d;
    }
}

// Woo's candidate-plane test: only a face the origin lies outside of can be entered, and the
// entered one is the candidate farthest along the ray. Returns 1 and the distance on a hit.
int Box::intersect(const Ray& ray, float t[2])
{
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float c[3] = {centre.x, centre.y, centre.z};
    const float low[3] = {centre.x - halfSize.x, centre.y - halfSize.y, centre.z - halfSize.z};
    const float high[3] = {centre.x + halfSize.x, centre.y + halfSize.y, centre.z + halfSize.z};
    const float inverse[3] = {inverseHalfSize.x, inverseHalfSize.y, inverseHalfSize.z};
    float point[3] = {hitPoint.x, hitPoint.y, hitPoint.z};
    float candidate[3] = {-1.0f, -1.0f, -1.0f};

    for (int i = 0; i < 3; i++)
        faceCandidate(o[i], d[i], low[i], high[i], point[i], candidate[i]);

    // Ties go to the lower axis.
    int axis = 0;
    if (candidate[1] > candidate[0])
        axis = 1;
    if (candidate[2] > candidate[axis])
        axis = 2;
    hitAxis = axis;
    float distance = candidate[axis];
    // The sign bit rejects -0 and the -1 of an axis without a candidate.
    if (std::signbit(distance))
        return 0;

    float normalOut[3];
    for (int i = 0; i < 3; i++) {
        if (i == axis) {
            normalOut[i] = (point[i] - c[i]) * inverse[i];
        } else {
            float p = distance * d[i] + o[i];
            point[i] = p;
            if (p < low[i] - faceTolerance || p > high[i] + faceTolerance)
                return 0;
            normalOut[i] = 0.0f;
        }
    }
    hitPoint = Vec3{point[0], point[1], point[2]};
    hitNormal = Vec3{normalOut[0], normalOut[1], normalOut[2]};
    t[0] = distance;
    return 1;
}

int Box::hitPart() const
{
    return hitAxis;
}

void Box::surfaceNormal(const Vec3&, Vec3& out)
{
    out = hitNormal;
}
