// scene_choice.cpp -- the engine's scene hooks, forwarded to the scene the tool chose
#include "tools/common/scene_choice.h"

#include "frame/frame.h"
#include "scenes/boxes/box_scene.h"
#include "scenes/spheres/sphere_scene.h"

float orbitRadius = boxes::orbitRadius;

static SceneName chosenScene = SceneName::boxes;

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

void chooseScene(SceneName scene)
{
    chosenScene = scene;
    orbitRadius = scene == SceneName::boxes ? boxes::orbitRadius : spheres::orbitRadius;
}

void setupScene()
{
    if (chosenScene == SceneName::boxes)
        boxes::buildScene();
    else
        spheres::buildScene();
}

void animateScene(float t)
{
    if (chosenScene == SceneName::boxes)
        boxes::animateScene(t);
    else
        spheres::animateScene(t);
}
