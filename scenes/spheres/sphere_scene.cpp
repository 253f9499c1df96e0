// sphere_scene.cpp -- the scene of spheretrace: set-up and per-frame orbit of the spheres
#include "scenes/spheres/sphere_scene.h"

#include <cmath>

#include "scene_setup.h"

namespace spheres {

SphereScene sphereScene;

struct BoxPlacement {
    Vec3 centre;
    Vec3 halfSize;
};

// Two slabs form the pedestal; four pillars stand at its corners.
static const BoxPlacement pedestal[boxCount] = {
    {{0.0f, 0.1f, 0.0f}, {3.0f, 0.2f, 3.0f}},
    {{0.0f, 0.3f, 0.0f}, {2.5f, 0.2f, 2.5f}},
    {{-2.0f, 1.4f, -2.0f}, {0.25f, 2.0f, 0.25f}},
    {{-2.0f, 1.4f, 2.0f}, {0.25f, 2.0f, 0.25f}},
    {{2.0f, 1.4f, -2.0f}, {0.25f, 2.0f, 0.25f}},
    {{2.0f, 1.4f, 2.0f}, {0.25f, 2.0f, 0.25f}},
};

constexpr float randomScale = 1.0f / 32768.0f;
constexpr Vec3 centralCentre = {0.0f, 1.0f, 0.0f};
constexpr float centralRadius = 1.0f;
constexpr Vec3 centralColour = {0.3f, 0.3f, 0.5f};
constexpr float centralReflectivity = 0.5f;
constexpr float centralSurfaceWeight = 0.5f;
constexpr float orbitSpeed = 1.6f;          // relative to the animation time
constexpr float orbitSpacing = 2.0943947f;  // a third of a turn
constexpr float meanOrbit = 3.0f;
constexpr float orbitSwing = 0.75f;
constexpr double orbitPhase = 1.5;  // puts the widest swing at the pillars
constexpr float orbitHeight = 1.0f;
constexpr float orbitingRadius = 0.5f;

int drawSceneRandom(SphereScene& objects)
{
    objects.random = objects.random * 214013u + 2531011u;
    return static_cast<int>((objects.random >> 16) & 0x7FFF);
}

void buildScene(SphereScene& objects, Scene& scene)
{
    setSceneLights(scene);
    scene.objectCount = 0;
    addGroundPlane(scene, objects.ground);
    for (int k = 0; k < sphereCount; ++k) {
        Sphere& sphere = objects.spheres[k];
        sphere = Sphere();
        // The first draw is blue, the third red. The geometry comes with the first animateScene.
        float blue = static_cast<float>(drawSceneRandom(objects)) * randomScale;
        float green = static_cast<float>(drawSceneRandom(objects)) * randomScale;
        float red = static_cast<float>(drawSceneRandom(objects)) * randomScale;
        sphere.colour = Vec3{red, green, blue};
        addObject(scene, &sphere);
    }
    for (int k = 0; k < boxCount; ++k) {
        Box& box = objects.boxes[k];
        box = Box();
        box.setBox(pedestal[k].centre, pedestal[k].halfSize);
        box.colour = Vec3{1.0f, 1.0f, 1.0f};
        addObject(scene, &box);
    }
}

void animateScene(SphereScene& objects, float t)
{
    Sphere& central = objects.spheres[centralSphere];
    central.setSphere(centralCentre, centralRadius);
    central.colour = centralColour;
    central.reflectivity = centralReflectivity;
    central.surfaceWeight = centralSurfaceWeight;

    // The distance from the axis swings four times per revolution, widest at the pillars.
    // 4a is a float, but 1.5 is taken from it in double: past 2^23, after weeks of uptime, a
    // float has no fraction left and the subtraction would round by up to half a radian.
    float u = t * orbitSpeed;
    for (int k = 0; k < centralSphere; ++k) {
        float a = static_cast<float>(k) * orbitSpacing + u;
        float fourA = 4.0f * a;
        double swing = std::sin(static_cast<double>(fourA) - orbitPhase);
        float r = static_cast<float>(meanOrbit + orbitSwing * swing);
        double angle = static_cast<double>(a);
        Vec3 centre = {static_cast<float>(r * std::cos(angle)), orbitHeight,
                       static_cast<float>(r * std::sin(angle))};
        objects.spheres[k].setSphere(centre, orbitingRadius);
    }
}

static void setUpSphereScene(Scene& scene)
{
    buildScene(sphereScene, scene);
}

static void animateSphereScene(float t)
{
    animateScene(sphereScene, t);
}

const SceneHooks sceneHooks = {setUpSphereScene, animateSphereScene, orbitRadius};

}  // namespace spheres
