// scene_choice.h -- both scenes in one program: the scene hooks dispatch to the chosen one
#pragma once

#include <string>

enum class SceneName { boxes, spheres };

// "boxes" or "spheres".
bool parseSceneName(const std::string& text, SceneName& scene);
const char* sceneNameText(SceneName scene);

// Makes setupScene, animateScene and orbitRadius those of the scene. Call before the
// rendering context is opened, since opening it sets the scene up.
void chooseScene(SceneName scene);
