// trace_fixtures.h -- hand-made views and resolution scopes shared by the tracer's tests
#pragma once

#include <cstdint>

#include "frame/camera.h"
#include "frame/settings.h"
#include "trace/trace.h"

// The camera's tangents of the horizontal and vertical half-angles, as 32-bit floats.
constexpr float tanHalfFovXValue = 0.9999997f;
constexpr float tanHalfFovYValue = 0.67031598f;

// A view record with the given axes and the camera's usual tangents; only what
// prepareFrame reads is filled.
inline Camera handView(Vec3 eye, Vec3 forward, Vec3 right, Vec3 up)
{
    Camera view = {};
    view.eye = eye;
    view.target = add(eye, forward);
    view.forward = forward;
    view.right = right;
    view.up = up;
    view.tanHalfFovX = tanHalfFovXValue;
    view.tanHalfFovY = tanHalfFovYValue;
    return view;
}

// Selects a trace resolution for the life of a test and restores the earlier one.
class ResolutionScope {
public:
    explicit ResolutionScope(int index) : saved(resolutionIndex) { selectResolution(index); }
    ~ResolutionScope() { selectResolution(saved); }
    ResolutionScope(const ResolutionScope&) = delete;
    ResolutionScope& operator=(const ResolutionScope&) = delete;

private:
    int saved;
};

constexpr int resolution640 = 3;
constexpr int resolution1024 = 5;

// Small deterministic generator for the property tests, so a printed seed replays a case.
class TestRandom {
public:
    explicit TestRandom(uint64_t seed) : state(seed * 2654435761u + 1) {}
    double uniform(double low, double high)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double unit = static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
        return low + (high - low) * unit;
    }

private:
    uint64_t state;
};
