// box_hooks.cpp -- the scene hooks of boxtrace: the engine's calls go to the box scene
#include "frame/frame.h"
#include "scenes/boxes/box_scene.h"

void setupScene()
{
    boxes::buildScene();
}

void animateScene(float t)
{
    boxes::animateScene(t);
}

float orbitRadius = boxes::orbitRadius;
