// scene_checks.cpp -- what the scene tests share
#include "tests/scenes/scene_checks.h"

#include <cmath>

// Compares vectors component by component, a tolerance of 0 demanding equal values, and traces
// single primary rays through the process's scene. The scene must be built, and animated where a
// test needs it, before a ray is traced.
void expectNear(const Vec3& actual, const Vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Sample tracePrimaryTowards(const Camera& camera, const Vec3& point, Ray& ray)
{
    for (uint32_t i = 0; i < scene.objectCount; ++i)
        scene.objects[i]->prepareFrame(camera);
    Vec3 seen = viewSpace(camera, point);
    // A bare cast would round towards zero: a projected column of -0.5 lies in pixel -1, and the
    // cast would give 0.
    int column = static_cast<int>(std::floor(projectColumn(camera, seen)));
    int row = static_cast<int>(std::floor(projectRow(camera, seen)));
    ray = primaryRayThrough(camera, column, row);
    Sample sample;
    TraceState tracing;
    tracing.scene = &scene;
    traceRay(tracing, ray, sample, 0, column, row);
    return sample;
}

Camera orbitCamera(float orbitRadius, uint32_t count, int resolutionIndex)
{
    RenderSettings settings = startSettings;
    changeRenderSettings(settings, resolutionIndex, startGridStep, false, false);
    Camera camera = {};
    updateCamera(camera, settings, orbitRadius, count);
    return camera;
}
