// scene_choice.cpp -- both scenes in one program: the hooks of the one chosen by name
#include "common/scene_choice.h"

#include "scenes/boxes/box_scene.h"
#include "scenes/spheres/sphere_scene.h"

bool parseSceneName(const std::string& text, SceneName& scene)
{
    if (text == "boxes") {
        scene = SceneName::boxes;
        return true;
    }
    if (text == "spheres") {
        scene = SceneName::spheres;
        return true;
    }
    return false;
}

const char* sceneNameText(SceneName scene)
{
    return scene == SceneName::boxes ? "boxes" : "spheres";
}

const SceneHooks& sceneHooksOf(SceneName scene)
{
    return scene == SceneName::boxes ? boxes::sceneHooks : spheres::sceneHooks;
}
