// test_scene.cpp -- an empty scene for the shell tests: frames run, nothing is hit
#include "tests/shell/test_scene.h"

#include "shell/shell.h"

int setupSceneCount = 0;
void (*setupSceneHook)() = nullptr;
void (*animateSceneHook)() = nullptr;

static void setupTestScene(Scene& scene)
{
    setupSceneCount++;
    if (setupSceneHook)
        setupSceneHook();
    scene = Scene();
}

static void animateTestScene(float)
{
    if (animateSceneHook)
        animateSceneHook();
}

const FrameHooks testProgramHooks = {{setupTestScene, animateTestScene, 10.0f}, shellServices};
