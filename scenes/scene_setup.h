// scene_setup.h -- the set-up steps both scenes share: OpenGL state, lights, plane, store, help
#pragma once

#include "trace/trace.h"

// The scenes' OpenGL state, overriding part of the context's initial state: smooth shading,
// the fastest perspective hint, no polygon smoothing, depth test or culling; then a clear.
// Needs a current rendering context.
void setSceneGlState();

// Both lights in their places, shading, with empty shadow caches, so that nothing points at
// the objects of an earlier set-up.
void setSceneLights();

// Re-initialises the plane as the blue-grey ground y = 0 and appends it to objectList.
void addGroundPlane(Plane& plane);

// The sample store and a new help texture from the help image. Needs a current rendering
// context. Returns whether the help image was loaded.
bool loadSceneResources();
