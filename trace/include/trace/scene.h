// scene.h -- the scene record: the objects in list order and the lights that shade them
#pragma once

#include <cstdint>

#include "trace/lights.h"
#include "trace/objects.h"

// Every object of the scene in list order (position + 1 is an object's hit index) and the
// point lights. Written by the scene's setupScene hook when a rendering context is set up
// (the objects listed, the lights placed); the objects themselves are moved by the scene's
// animateScene hook before each frame is sampled; lightCount also by the key command that
// switches one light off and on, and by the tools. Only read while a frame is traced: by the
// sampler (each object prepared for the frame), the tracer, the rectangle overlay.
constexpr uint32_t objectCapacity = 100;
struct Scene {
    SceneObject* objects[objectCapacity] = {};
    uint32_t objectCount = 0;
    Light lights[lightCapacity] = {};
    uint32_t lightCount = 2;  // 1 or 2 lights shade
};

// The process's scene: handed by the shell and the tools to the renderer (Renderer::scene),
// which passes it on to the scene's set-up and the sampler.
extern Scene scene;

// Appends to the scene's objects; past their capacity nothing is added and the answer is false.
bool addObject(Scene& scene, SceneObject* object);
