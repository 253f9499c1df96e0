// scene_frame.h -- a frame of either program's scene made ready to sample: the scene built
// and moved to the tick, and the camera on that scene's orbit at the tick for the trace size.
// For tests and soaks that sample frames without the programs' loop.
#pragma once

#include <cstdint>

#include "frame/frame.h"
#include "scenes/boxes/box_scene.h"
#include "scenes/spheres/sphere_scene.h"

// The view to sample the frame with, at that trace size. The scene is built into the
// process's scene record, and the sampler's shadow caches are forgotten.
inline Camera setUpSceneFrame(bool spheres, Resolution size, uint32_t tick)
{
    const SceneHooks& hooks = spheres ? spheres::sceneHooks : boxes::sceneHooks;
    hooks.setupScene(scene);
    forgetShadowCaches(sampler);
    hooks.animateScene(animTime(tick));
    RenderSettings settings = startSettings;
    selectTraceSize(settings, size);
    Camera camera = {};
    updateCamera(camera, settings, hooks.orbitRadius, tick);
    return camera;
}

// The same at that row of the resolution table.
inline Camera setUpSceneFrame(bool spheres, int resolutionIndex, uint32_t tick)
{
    return setUpSceneFrame(spheres, resolutionTable[resolutionIndex], tick);
}
