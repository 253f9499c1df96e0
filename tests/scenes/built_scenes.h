// built_scenes.h -- each scene as every set-up leaves the process's scene: its lights, and its
// objects listed from the record in order with their set-up colours and surfaces
#pragma once

#include "frame/frame.h"
#include "scenes/boxes/box_scene.h"
#include "scenes/spheres/sphere_scene.h"

// The plane, then the record's eight boxes, white; both lights (box_built.cpp).
void expectBuiltBoxScene(const boxes::BoxScene& objects);
// The plane, the record's four spheres, the pedestal's and pillars' six boxes; both lights
// (sphere_built.cpp).
void expectBuiltSphereScene(const spheres::SphereScene& objects);
