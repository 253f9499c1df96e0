// sphere_scene.h -- the scene of spheretrace: pedestal, central sphere, three orbiting spheres
#pragma once

#include <cstdint>

#include "frame/frame.h"

namespace spheres {

constexpr float orbitRadius = 7.5f;
constexpr int sphereCount = 4;
constexpr int boxCount = 6;
constexpr int centralSphere = 3;  // entries before it orbit

// The objects of spheretrace's scene, which the scene's list points at, and the orbiting
// spheres' colour generator. The objects live as long as the record; every set-up
// re-initialises these same ones, so a full-screen switch allocates nothing. Written by
// buildScene (the objects, and the generator through drawSceneRandom) and animateScene (the
// spheres' geometry, the central sphere's surface); read by the tracer through the list.
struct SphereScene {
    Plane ground;
    // In the order they are added to the scene: spheres at hit indices 2 to 5, boxes 6 to 11.
    Sphere spheres[sphereCount];
    Box boxes[boxCount];
    // The colour generator's state: 1 when the record is made, never seeded again, so every
    // run shows the same colours and every set-up the next ones.
    uint32_t random = 1;
};

// The process's sphere scene, which the hooks set up and move.
extern SphereScene sphereScene;

// One draw of the record's generator: advances its state and yields a number from 0 to 32767.
int drawSceneRandom(SphereScene& objects);

// The scene's two lights, and its objects emptied and refilled with the record's plane,
// spheres (orbiting ones in the next three colours each) and boxes. Every call reuses the
// same objects.
void buildScene(SphereScene& objects, Scene& scene);

// Places the central sphere and moves the orbiting ones; t is the animTime.
void animateScene(SphereScene& objects, float t);

// The scene as the engine takes it: buildScene and animateScene on sphereScene, and orbitRadius.
extern const SceneHooks sceneHooks;

}  // namespace spheres
