// sphere_scene.h -- the scene of spheretrace: pedestal, central sphere, three orbiting spheres
#pragma once

#include <cstdint>

#include "frame/frame.h"

namespace spheres {

constexpr float orbitRadius = 7.5f;
constexpr int sphereCount = 4;
constexpr int boxCount = 6;
constexpr int centralSphere = 3;  // entries before it orbit

// In the order they were added to the scene: spheres at hit indices 2 to 5, boxes 6 to 11.
extern Sphere* sceneSpheres[sphereCount];
extern Box* sceneBoxes[boxCount];

// State of the orbiting spheres' colour generator: 1 at program start, never seeded again,
// so every run shows the same colours and every set-up the next ones.
extern uint32_t sceneRandom;
// One draw: advances the state and yields a number from 0 to 32767.
int drawSceneRandom();

// The program's setupScene: the scene's two lights, and its objects emptied and refilled with
// the plane, the spheres (orbiting ones in the next three colours each) and the boxes. Every
// call reuses the same objects.
void buildScene(Scene& scene);

// Places the central sphere and moves the orbiting ones; t is the animTime.
void animateScene(float t);

// The scene as the engine takes it: buildScene, animateScene and orbitRadius.
extern const SceneHooks sceneHooks;

}  // namespace spheres
