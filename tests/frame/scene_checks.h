// scene_checks.h -- what the scene tests share: an allocation count, vector checks, and a
// primary ray aimed at a point of the scene
#pragma once

#include <gtest/gtest.h>

#include "trace/trace.h"

// Number of operator new calls since the start of the process ...
long allocationCount();
// ... and how many of them have not been deleted.
long liveAllocationCount();

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance);

// Prepares every object for the current camera and traces the primary ray of the trace pixel
// through which the point is seen. The ray is left as traceRay left it.
Sample tracePrimaryTowards(const Vec3& point, Ray& ray);
