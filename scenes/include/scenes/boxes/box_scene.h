// box_scene.h -- the scene of boxtrace: ground plane and eight pulsating half-reflective boxes
#pragma once

#include "frame/frame.h"

namespace boxes {

constexpr float orbitRadius = 5.0f;
constexpr int boxCount = 8;

// The objects of boxtrace's scene, which the scene's list points at. They live as long as the
// record; every set-up re-initialises these same ones, so a full-screen switch allocates
// nothing. Written by buildScene (every field) and animateScene (the boxes' geometry and
// surface); read by the tracer through the scene's list.
struct BoxScene {
    Plane ground;
    Box boxes[boxCount];  // in the order they are added to the scene (hit indices 2 to 9)
};

// The process's box scene, which the hooks set up and move.
extern BoxScene boxScene;

// The scene's two lights, and its objects emptied and refilled with the record's plane and
// boxes. Every call reuses the same objects.
void buildScene(BoxScene& objects, Scene& scene);

// Box k keeps its corner of the cube and pulses in size at its own rate; t is the animTime.
void animateScene(BoxScene& objects, float t);

// Centre of box k from the first frame on: bits 0, 1, 2 of k choose the side in x, y, z.
Vec3 boxCentre(int k);

// The scene as the engine takes it: buildScene and animateScene on boxScene, and orbitRadius.
extern const SceneHooks sceneHooks;

}  // namespace boxes
