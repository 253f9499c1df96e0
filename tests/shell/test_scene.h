// test_scene.h -- the scene hooks of the shell tests: an empty scene that counts its set-ups
#pragma once

extern int setupSceneCount;
// Called by every setupScene when set; the tests log the set-up with it.
extern void (*setupSceneHook)();
// Called by every animateScene when set: a test makes a frame take its time with it.
extern void (*animateSceneHook)();
