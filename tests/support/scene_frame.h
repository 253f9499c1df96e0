// scene_frame.h -- a frame of either program's scene made ready to sample: the scene built
// and moved to the tick, the camera on that scene's orbit at the tick, and the trace size and
// grid step in force. For tests and soaks that sample frames without the programs' loop.
#pragma once

#include <cstdint>

#include "frame/frame.h"
#include "scenes/boxes/box_scene.h"
#include "scenes/spheres/sphere_scene.h"

inline void setUpSceneFrame(bool spheres, int resolutionIndex, int gridStep, uint32_t tick)
{
    if (spheres) {
        spheres::buildScene();
        spheres::animateScene(animTime(tick));
    } else {
        boxes::buildScene();
        boxes::animateScene(animTime(tick));
    }
    orbitRadius = spheres ? spheres::orbitRadius : boxes::orbitRadius;
    changeRenderSettings(resolutionIndex, gridStep, false, false);
    updateCamera(tick);
}
