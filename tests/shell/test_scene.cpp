// test_scene.cpp -- an empty scene for the shell tests: frames run, nothing is hit
#include "frame/frame.h"
#include "sampling/sampling.h"
#include "tests/shell/test_scene.h"

int setupSceneCount = 0;
void (*setupSceneHook)() = nullptr;

float orbitRadius = 10.0f;

bool setupScene()
{
    setupSceneCount++;
    if (setupSceneHook)
        setupSceneHook();
    // The frame step traces into the sample store whether or not there is anything to hit.
    return allocateSampleStore();
}

void animateScene(float) {}
