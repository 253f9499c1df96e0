// box_scene.cpp -- the scene of boxtrace: set-up and per-frame pulsing of the eight boxes
#include "scenes/boxes/box_scene.h"

#include <cmath>

#include "scene_setup.h"

namespace boxes {

BoxScene boxScene;

constexpr float cubeCentreHeight = 1.3f;
constexpr float cornerOffset = 0.75f;
constexpr float meanHalfEdge = 0.625f;
constexpr float pulseHalfEdge = 0.375f;
constexpr float pulseRateStep = 0.15123123f;  // each box pulses this much faster than the last
constexpr float boxReflectivity = 0.5f;
constexpr float boxSurfaceWeight = 0.5f;

static float sideOf(int k, int bit, float offset)
{
    return ((k >> bit) & 1) ? -offset : offset;
}

Vec3 boxCentre(int k)
{
    return Vec3{sideOf(k, 0, cornerOffset), cubeCentreHeight + sideOf(k, 1, cornerOffset),
                sideOf(k, 2, cornerOffset)};
}

void buildScene(BoxScene& objects, Scene& scene)
{
    setSceneLights(scene);
    scene.objectCount = 0;
    addGroundPlane(scene, objects.ground);
    for (int k = 0; k < boxCount; ++k) {
        Box& box = objects.boxes[k];
        box = Box();
        // A first geometry only; the first animateScene replaces it before anything is traced.
        box.setBox(Vec3{sideOf(k, 0, 1.0f), 2.0f + sideOf(k, 1, 1.0f), sideOf(k, 2, 1.0f)},
                   Vec3{0.25f, 0.25f, 0.25f});
        box.colour = Vec3{1.0f, 1.0f, 1.0f};
        addObject(scene, &box);
    }
}

void animateScene(BoxScene& objects, float t)
{
    for (int k = 0; k < boxCount; ++k) {
        float angle = (static_cast<float>(k) * pulseRateStep + 1.0f) * t;
        float s = static_cast<float>(meanHalfEdge + pulseHalfEdge * std::sin(static_cast<double>(angle)));
        Box& box = objects.boxes[k];
        box.setBox(boxCentre(k), Vec3{s, s, s});
        box.reflectivity = boxReflectivity;
        box.surfaceWeight = boxSurfaceWeight;
    }
}

static void setUpBoxScene(Scene& scene)
{
    buildScene(boxScene, scene);
}

static void animateBoxScene(float t)
{
    animateScene(boxScene, t);
}

const SceneHooks sceneHooks = {setUpBoxScene, animateBoxScene, orbitRadius};

}  // namespace boxes
