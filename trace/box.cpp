// box.cpp -- the axis-aligned box: corner projection for culling and the slab test
#include "hit_tests.h"
#include "trace/objects.h"
#include "pixels.h"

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

// The box's hit test in one lane (hit_tests.h): the distance, the entered face's axis and
// its normal.
int Box::intersect(const Ray& ray, Hit& hit) const
{
    const Vec3 low = subtract(centre, halfSize);
    const Vec3 high = add(centre, halfSize);
    const Vec3 tolerance = {faceTolerance, faceTolerance, faceTolerance};
    const Vec3Lanes<Lanes1> origin = oneLane(ray.origin);
    const RayLanes<Lanes1> lanes = rayLanes<Lanes1>(origin, oneLane(ray.direction));
    const BoxEntry<Lanes1> entry =
        boxEntry<Lanes1>(boxSides<Lanes1>(origin, oneLane(low), oneLane(high)), lanes);
    const LaneHits<Lanes1> found = hitBoxes<Lanes1>(entry, oneLane(subtract(low, tolerance)),
                                                    oneLane(add(high, tolerance)), lanes);
    if (onlyLane(found.hit) == 0)
        return 0;
    const int axis = onlyLane(found.axis);
    hit.t[0] = onlyLane(found.distance);
    hit.part = axis;
    hit.normal = enteredFaceNormal(axis, component(ray.origin, axis), component(low, axis),
                                   component(high, axis), component(centre, axis),
                                   component(inverseHalfSize, axis));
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
