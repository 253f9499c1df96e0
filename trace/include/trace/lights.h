// lights.h -- the scene's point lights
#pragma once

#include "trace/vec3.h"

struct Light {
    Vec3 position;
    Vec3 colour;
};

// Lights a scene may hold (Scene, trace/scene.h).
constexpr int lightCapacity = 4;
