// scene_setup.cpp -- the set-up steps both scenes share
#include "scene_setup.h"

void setSceneLights(Scene& scene)
{
    // Set outright rather than appended to, so a repeated set-up still leaves two lights.
    scene.lightCount = 2;
    scene.lights[0] = Light{Vec3{9.0f, 9.0f, -5.0f}, Vec3{0.6f, 0.8f, 0.6f}};
    scene.lights[1] = Light{Vec3{-9.0f, 9.0f, 9.0f}, Vec3{0.9f, 0.7f, 0.7f}};
}

void addGroundPlane(Scene& scene, Plane& plane)
{
    plane = Plane();
    plane.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    plane.colour = Vec3{0.2f, 0.2f, 0.5f};
    // Both callers zero objectCount first, so the plane precedes their spheres and boxes.
    addObject(scene, &plane);
}
