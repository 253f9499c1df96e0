// scene_checks.h -- what the scene tests share: vector checks, and a primary ray aimed at a
// point of the scene
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "frame/frame.h"
#include "trace/tracing.h"

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance);

// Prepares every object for the camera's view and traces the primary ray of the trace pixel
// through which the point is seen, from empty shadow caches. The ray is left as traceRay left
// it.
Sample tracePrimaryTowards(const Camera& camera, const Vec3& point, Ray& ray);

// The programs' camera on that orbit at the millisecond count, for the trace size of that row
// of the resolution table.
Camera orbitCamera(float orbitRadius, uint32_t count, int resolutionIndex = startResolutionIndex);
