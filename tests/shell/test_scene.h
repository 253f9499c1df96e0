// test_scene.h -- the scene of the shell tests: an empty scene that counts its set-ups
#pragma once

#include "frame/frame.h"

extern int setupSceneCount;
// Called by every setupScene when set; the tests log the set-up with it.
extern void (*setupSceneHook)();
// Called by every animateScene when set: a test makes a frame take its time with it.
extern void (*animateSceneHook)();

// The empty scene, with the shell's own services: what the shell tests run programs with.
extern const FrameHooks testProgramHooks;
