// lights.h -- the scene's point lights
#pragma once

#include <cstdint>

#include "trace/vec3.h"

struct Light {
    Vec3 position;
    Vec3 colour;
};

// The scene's lights: written by the scene set-up; lightCount also by the key command that
// switches one light off and on, and by the tools. Only read while a frame is traced.
constexpr int lightCapacity = 4;
extern Light lights[lightCapacity];
extern uint32_t lightCount;  // 1 or 2 lights shade
