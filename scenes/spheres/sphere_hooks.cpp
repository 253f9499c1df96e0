// sphere_hooks.cpp -- the scene hooks of spheretrace: the engine's calls go to the sphere scene
#include "frame/frame.h"
#include "scenes/spheres/sphere_scene.h"

void setupScene()
{
    spheres::buildScene();
}

void animateScene(float t)
{
    spheres::animateScene(t);
}

float orbitRadius = spheres::orbitRadius;
