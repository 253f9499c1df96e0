// trace_fixtures.h -- hand-made views and a seeded generator shared by the tracer's tests
#pragma once

#include <cmath>
#include <cstdint>

#include "trace/camera.h"

// The camera's tangents of the horizontal and vertical half-angles, as 32-bit floats.
constexpr float tanHalfFovXValue = 0.9999997f;
constexpr float tanHalfFovYValue = 0.67031598f;

// A view with the given axes, the camera's usual tangents and a trace grid of width x height;
// only what prepareFrame and the projection read is filled.
inline Camera handView(Vec3 eye, Vec3 forward, Vec3 right, Vec3 up, int width = 640,
                       int height = 480)
{
    Camera view = {};
    view.eye = eye;
    view.target = add(eye, forward);
    view.forward = forward;
    view.right = right;
    view.up = up;
    view.tanHalfFovX = tanHalfFovXValue;
    view.tanHalfFovY = tanHalfFovYValue;
    view.traceWidth = width;
    view.traceHeight = height;
    return view;
}

// A whole view from the eye towards the target, built as the programs' camera builds its own:
// the mirrored basis from the reference (0, -1, 0) and the pixel steps for the grid.
inline Camera lookAt(Vec3 eye, Vec3 target, int width, int height)
{
    Vec3 forward = subtract(target, eye);
    normalise(forward);
    Vec3 right = cross(forward, Vec3{0.0f, -1.0f, 0.0f});
    normalise(right);
    Camera view = handView(eye, forward, right, cross(forward, right), width, height);
    view.target = target;
    view.columnStep = scale(view.right, view.tanHalfFovX);
    view.rowStep = scale(view.up, view.tanHalfFovY);
    view.baseDirection = subtract(subtract(view.forward, view.columnStep), view.rowStep);
    scaleInPlace(view.columnStep, 2.0f / static_cast<float>(width));
    scaleInPlace(view.rowStep, 2.0f / static_cast<float>(height));
    return view;
}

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

// A view from a random point of a circle like the programs' orbits, looking at (0, 1, 0).
inline Camera randomOrbitView(TestRandom& random, int width, int height)
{
    double radius = random.uniform(3.0, 10.0);
    double angle = random.uniform(0.0, 6.283185307179586);
    double c = std::cos(angle);
    Vec3 eye = {static_cast<float>(radius * c), static_cast<float>(4.5 + 2.5 * c),
                static_cast<float>(radius * std::sin(angle))};
    return lookAt(eye, Vec3{0.0f, 1.0f, 0.0f}, width, height);
}
