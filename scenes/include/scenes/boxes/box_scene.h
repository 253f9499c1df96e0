// box_scene.h -- the scene of boxtrace: ground plane and eight pulsating half-reflective boxes
#pragma once

#include "frame/frame.h"

namespace boxes {

constexpr float orbitRadius = 5.0f;
constexpr int boxCount = 8;

// The boxes in the order they were added to the scene (hit indices 2 to 9).
extern Box* sceneBoxes[boxCount];

// The program's setupScene: the scene's two lights, and its objects emptied and refilled with
// the plane and the boxes. Every call reuses the same objects.
void buildScene(Scene& scene);

// Box k keeps its corner of the cube and pulses in size at its own rate; t is the animTime.
void animateScene(float t);

// Centre of box k from the first frame on: bits 0, 1, 2 of k choose the side in x, y, z.
Vec3 boxCentre(int k);

// The scene as the engine takes it: buildScene, animateScene and orbitRadius.
extern const SceneHooks sceneHooks;

}  // namespace boxes
