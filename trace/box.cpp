// box.cpp -- the axis-aligned box: corner projection for culling and the slab test
#include <cmath>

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
    coversAll = false;
    screenRect = ScreenRect{view.traceWidth, 0, view.traceHeight, 0};
    for (int k = 0; k < 8; k++) {
        Vec3 v = viewSpace(view, corners[k]);
        if (!(v.z > 0.0f)) {
            coversAll = true;
            return;
        }
        float column = projectColumn(view, v);
        float row = projectRow(view, v);
        if (!withinPixelLimit(column) || !withinPixelLimit(row)) {
            coversAll = true;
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

int Box::intersectPrimary(const Vec3& direction, Hit& hit) const
{
    Ray ray = {eye, direction, farAway, nullptr, 0};
    // The box's own test, called directly: a primary ray is an ordinary ray from the eye.
    return Box::intersect(ray, hit);
}

// One axis of the slab test. Only a face plane that the origin lies outside of, and that the
// ray moves towards, can be entered: a face the ray moves away from (or along) would give a
// negative distance (or none), which never wins, so it is not divided for. A direction that
// is not a number still gets its distance, as the division gives it. Writes the face's
// coordinate and the distance to it; an origin within the slab (bounds included) gives none.
static inline void faceCandidate(float o, float d, float low, float high, float& face, float& t)
{
    if (o < low) {
        if (!(d <= 0.0f)) {
            face = low;
            t = (low - o) / d;
        }
    } else if (o > high) {
        if (!(d >= 0.0f)) {
            face = high;
            t = (high - o) / d;
        }
    }
}

// Is the coordinate on the hit plane within the face, tolerance included?
static inline bool withinFace(float p, float low, float high)
{
    return !(p < low - faceTolerance || p > high + faceTolerance);
}

// Woo's candidate-plane test: only a face the origin lies outside of can be entered, and the
// entered one is the candidate farthest along the ray. Returns 1 on a hit, with the distance,
// the face's axis and its normal. Written out per axis so that everything stays in registers.
int Box::intersect(const Ray& ray, Hit& hit) const
{
    const Vec3& o = ray.origin;
    const Vec3& d = ray.direction;
    const Vec3 low = subtract(centre, halfSize);
    const Vec3 high = add(centre, halfSize);
    Vec3 point = {0.0f, 0.0f, 0.0f};
    float candidateX = -1.0f;
    float candidateY = -1.0f;
    float candidateZ = -1.0f;
    faceCandidate(o.x, d.x, low.x, high.x, point.x, candidateX);
    faceCandidate(o.y, d.y, low.y, high.y, point.y, candidateY);
    faceCandidate(o.z, d.z, low.z, high.z, point.z, candidateZ);

    // Ties go to the lower axis.
    int axis = 0;
    float distance = candidateX;
    if (candidateY > distance) {
        axis = 1;
        distance = candidateY;
    }
    if (candidateZ > distance) {
        axis = 2;
        distance = candidateZ;
    }
    // The sign bit rejects -0 and the -1 of an axis without a candidate.
    if (std::signbit(distance))
        return 0;

    // The hit point's other two coordinates must lie on the face.
    if (axis != 0) {
        point.x = distance * d.x + o.x;
        if (!withinFace(point.x, low.x, high.x))
            return 0;
    }
    if (axis != 1) {
        point.y = distance * d.y + o.y;
        if (!withinFace(point.y, low.y, high.y))
            return 0;
    }
    if (axis != 2) {
        point.z = distance * d.z + o.z;
        if (!withinFace(point.z, low.z, high.z))
            return 0;
    }
    Vec3 normal = {0.0f, 0.0f, 0.0f};
    if (axis == 0)
        normal.x = (point.x - centre.x) * inverseHalfSize.x;
    else if (axis == 1)
        normal.y = (point.y - centre.y) * inverseHalfSize.y;
    else
        normal.z = (point.z - centre.z) * inverseHalfSize.z;
    hit.t[0] = distance;
    hit.part = axis;
    hit.normal = normal;
    return 1;
}

int Box::hitPart(const Hit& hit) const
{
    return hit.part;
}

void Box::surfaceNormal(const Vec3&, const Hit& hit, Vec3& out) const
{
    out = hit.normal;
}
