// scene_setup.h -- the set-up steps both scenes share: the two lights and the ground plane
#pragma once

#include "frame/frame.h"

// Both lights of the scene in their places, both shading.
void setSceneLights(Scene& scene);

// Re-initialises the plane as the blue-grey ground y = 0 and appends it to the scene's objects.
void addGroundPlane(Scene& scene, Plane& plane);
