// frame_scene.cpp -- the frame tests' own scene
#include "tests/frame/frame_scene.h"

#include <cmath>

// The set-up hook fills the Scene it is given and hands it the addresses of the ground and boxes
// held here. The animation hook receives only a time, so it reaches the boxes through this global.
// It needs the set-up to have run first, since it keeps each box's centre.
FrameScene frameScene;

namespace {

void setUpFrameScene(Scene& scene)
{
    scene.lightCount = 2;
    scene.lights[0] = Light{Vec3{9.0f, 9.0f, -5.0f}, Vec3{0.6f, 0.8f, 0.6f}};
    scene.lights[1] = Light{Vec3{-9.0f, 9.0f, 9.0f}, Vec3{0.9f, 0.7f, 0.7f}};
    scene.objectCount = 0;
    frameScene.ground = Plane();
    frameScene.ground.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    frameScene.ground.colour = Vec3{0.2f, 0.2f, 0.5f};
    addObject(scene, &frameScene.ground);
    for (int k = 0; k < frameSceneBoxCount; ++k) {
        Box& box = frameScene.boxes[k];
        box = Box();
        // Bit 0 of k picks the side and bit 1 the depth: box 2 stands at (1, 1, -1).
        float side = (k & 1) ? -1.0f : 1.0f;
        float depth = (k & 2) ? -1.0f : 1.0f;
        box.setBox(Vec3{side, 1.0f, depth}, Vec3{0.5f, 0.5f, 0.5f});
        box.colour = Vec3{1.0f, 1.0f, 1.0f};
        box.reflectivity = 0.5f;
        box.surfaceWeight = 0.5f;
        addObject(scene, &box);
    }
    // Below any animTime, so it marks a scene not yet animated.
    frameScene.animatedAt = -1.0f;
}

// Each box pulses at its own rate about its place.
void animateFrameScene(float t)
{
    for (int k = 0; k < frameSceneBoxCount; ++k) {
        Box& box = frameScene.boxes[k];
        // Ranges from 0.25 to 0.75, and is 0.5 at t = 0, the set-up's size; k + 1 keeps box 0
        // moving too.
        float s = 0.5f + 0.25f * std::sin(static_cast<float>(k + 1) * t);
        box.setBox(box.centre, Vec3{s, s, s});
    }
    frameScene.animatedAt = t;
}

}  // namespace

const SceneHooks frameSceneHooks = {setUpFrameScene, animateFrameScene, frameSceneOrbitRadius};
