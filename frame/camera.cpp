// camera.cpp -- the eye's orbit and the affine map from trace pixels to ray directions
#include <cmath>

#include "frame/frame.h"

static const Vec3 cameraTarget = {0.0f, 1.0f, 0.0f};
// The reference is (0, -1, 0), not (0, 1, 0): with column 0 drawn on the left the picture
// is the mirror image of a right-handed camera's, and it stands upright.
static const Vec3 upReference = {0.0f, -1.0f, 0.0f};
static const double halfFovX = 0.7853980064392091;
static const double halfFovY = 0.590524797817018;

void updateCamera(Camera& camera, const RenderSettings& settings, float orbitRadius,
                  uint32_t count)
{
    // The angle comes from the exact count in double precision, so the camera keeps
    // millisecond resolution however long the machine has been up.
    double theta = static_cast<double>(count) * static_cast<double>(cameraAngularSpeed);
    double c = std::cos(theta);
    double s = std::sin(theta);

    camera.eye = Vec3{static_cast<float>(orbitRadius * c), static_cast<float>(4.5 + 2.5 * c),
                      static_cast<float>(orbitRadius * s)};
    camera.target = cameraTarget;
    camera.up = upReference;
    camera.tanHalfFovX = static_cast<float>(std::tan(halfFovX));
    camera.tanHalfFovY = static_cast<float>(std::tan(halfFovY));

    camera.forward = subtract(camera.target, camera.eye);
    normalise(camera.forward);
    camera.right = cross(camera.forward, camera.up);
    normalise(camera.right);
    camera.up = cross(camera.forward, camera.right);

    camera.traceWidth = settings.traceWidth;
    camera.traceHeight = settings.traceHeight;
    camera.columnStep = scale(camera.right, camera.tanHalfFovX);
    camera.rowStep = scale(camera.up, camera.tanHalfFovY);
    camera.baseDirection = subtract(subtract(camera.forward, camera.columnStep), camera.rowStep);
    scaleInPlace(camera.columnStep, 2.0f / static_cast<float>(camera.traceWidth));
    scaleInPlace(camera.rowStep, 2.0f / static_cast<float>(camera.traceHeight));
}

float animTime(uint32_t count)
{
    return static_cast<float>(count) * animationRate;
}

double cameraRevolutionMs()
{
    return 2.0 * 3.14159265358979323846 / static_cast<double>(cameraAngularSpeed);
}
