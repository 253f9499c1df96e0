// camera.h -- the orbiting camera and the map between trace pixels and ray directions
#pragma once

#include <cstdint>

#include "trace/vec3.h"

struct Camera {
    Vec3 eye;
    Vec3 target;         // always (0, 1, 0)
    Vec3 up;             // forward x right; rows increase towards the sky
    Vec3 right;          // columns increase along it
    Vec3 forward;        // unit, from eye to target
    Vec3 columnStep;     // direction change from one column to the next
    Vec3 rowStep;        // direction change from one row to the next
    Vec3 baseDirection;  // direction through trace pixel (0, 0)
    float tanHalfFovX;
    float tanHalfFovY;
};

// Written only by updateCamera, once per frame; read by prepareFrame and the sampler.
extern Camera camera;

// Radius of the eye's orbit: a constant of the program's scene, set before the first frame.
extern float orbitRadius;

constexpr float cameraAngularSpeed = 0.00033333333f;  // radians per millisecond
constexpr float animationRate = 0.0004f;             // animation time per millisecond

// Places the eye on its orbit for the millisecond count and sets up the pixel mapping for
// the trace resolution in force.
void updateCamera(uint32_t count);

// The scenes' animation time for a millisecond count.
float animTime(uint32_t count);

// Unnormalised direction through trace pixel (column, row) of the camera. Defined here so
// that the sampler, which asks for one per primary ray, compiles it in place.
inline Vec3 pixelDirection(int column, int row)
{
    Vec3 direction = add(camera.baseDirection, scale(camera.columnStep, static_cast<float>(column)));
    return add(direction, scale(camera.rowStep, static_cast<float>(row)));
}

// The same direction made unit length: the direction of the primary ray through the pixel.
inline Vec3 unitPixelDirection(int column, int row)
{
    Vec3 direction = pixelDirection(column, row);
    normalise(direction);
    return direction;
}

// The point's components along the camera's right, up and forward axes.
Vec3 viewSpace(const Camera& view, const Vec3& point);

// Real trace column and row of a view-space point in front of the eye (z > 0).
float projectColumn(const Camera& view, const Vec3& viewPoint);
float projectRow(const Camera& view, const Vec3& viewPoint);
