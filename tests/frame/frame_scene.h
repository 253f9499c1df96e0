// frame_scene.h -- the frame tests' own scene: a ground plane and four boxes that pulse, two
// lights; enough for the frame's steps to trace edges, shadows and reflections
#pragma once

#include <cstdint>

#include "frame/frame.h"

constexpr int frameSceneBoxCount = 4;
constexpr uint32_t frameSceneObjectCount = 1 + frameSceneBoxCount;
constexpr float frameSceneOrbitRadius = 5.0f;

// Written by the hooks: the set-up (every field) and the animation (the boxes' sizes and the
// time they were moved to).
struct FrameScene {
    Plane ground;
    Box boxes[frameSceneBoxCount];
    float animatedAt = -1.0f;  // the animTime of the last animateScene
};

// The scene the frame tests' renderers are handed, and its hooks.
extern FrameScene frameScene;
extern const SceneHooks frameSceneHooks;
