// camera.cpp -- the view projection, from a point of the scene back to trace pixels
#include "trace/camera.h"

Vec3 viewSpace(const Camera& view, const Vec3& point)
{
    Vec3 d = subtract(point, view.eye);
    return Vec3{dot(d, view.right), dot(d, view.up), dot(d, view.forward)};
}

// The half sizes are whole: every trace resolution has even sides.
float projectColumn(const Camera& view, const Vec3& viewPoint)
{
    return ((viewPoint.x * (1.0f / viewPoint.z)) / view.tanHalfFovX + 1.0f) *
           static_cast<float>(view.traceWidth / 2);
}

float projectRow(const Camera& view, const Vec3& viewPoint)
{
    return ((viewPoint.y * (1.0f / viewPoint.z)) / view.tanHalfFovY + 1.0f) *
           static_cast<float>(view.traceHeight / 2);
}
