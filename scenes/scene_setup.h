// scene_setup.h -- the set-up steps both scenes share: the two lights and the ground plane
#pragma once

#include "frame/frame.h"

// Both lights in their places, both shading, and every shadow cache forgotten, so that
// nothing points at the objects of an earlier set-up.
void setSceneLights();

// Re-initialises the plane as the blue-grey ground y = 0 and appends it to objectList.
void addGroundPlane(Plane& plane);
