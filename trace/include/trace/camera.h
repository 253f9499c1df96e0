// camera.h -- the view of one frame: the eye, its basis, and the affine map between trace
// pixels and ray directions for the trace grid it was made for
#pragma once

#include "trace/vec3.h"

struct Camera {
    Vec3 eye;
    Vec3 target;         // the point looked at
    Vec3 up;             // forward x right; rows increase towards the sky
    Vec3 right;          // columns increase along it
    Vec3 forward;        // unit, from eye to target
    Vec3 columnStep;     // direction change from one column to the next
    Vec3 rowStep;        // direction change from one row to the next
    Vec3 baseDirection;  // direction through trace pixel (0, 0)
    float tanHalfFovX;
    float tanHalfFovY;
    int traceWidth;      // the trace grid the steps were made for: columns ...
    int traceHeight;     // ... and rows
};

// Unnormalised direction through trace pixel (column, row). Defined here so that the sampler,
// which asks for one per primary ray, compiles it in place.
inline Vec3 pixelDirection(const Camera& view, int column, int row)
{
    Vec3 direction = add(view.baseDirection, scale(view.columnStep, static_cast<float>(column)));
    return add(direction, scale(view.rowStep, static_cast<float>(row)));
}

// The same direction made unit length: the direction of the primary ray through the pixel.
inline Vec3 unitPixelDirection(const Camera& view, int column, int row)
{
    Vec3 direction = pixelDirection(view, column, row);
    normalise(direction);
    return direction;
}

// The point's components along the view's right, up and forward axes.
Vec3 viewSpace(const Camera& view, const Vec3& point);

// Real trace column and row of a view-space point in front of the eye (z > 0): the inverse of
// pixelDirection.
float projectColumn(const Camera& view, const Vec3& viewPoint);
float projectRow(const Camera& view, const Vec3& viewPoint);
