// test_scene.cpp -- an empty scene for the shell tests: frames run, nothing is hit
#include "frame/frame.h"
#include "tests/shell/test_scene.h"

int setupSceneCount = 0;
void (*setupSceneHook)() = nullptr;
void (*animateSceneHook)() = nullptr;

float orbitRadius = 10.0f;

void setupScene()
{
    setupSceneCount++;
    if (setupSceneHook)
        setupSceneHook();
    objectCount = 0;
}

void animateScene(float)
{
    if (animateSceneHook)
        animateSceneHook();
}
