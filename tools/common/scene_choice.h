// scene_choice.h -- both scenes in one program: the hooks of the one chosen by name
#pragma once

#include <string>

#include "frame/frame.h"

enum class SceneName { boxes, spheres };

// "boxes" or "spheres".
bool parseSceneName(const std::string& text, SceneName& scene);
const char* sceneNameText(SceneName scene);

// The scene's hooks record, for the renderer's hooks.
const SceneHooks& sceneHooksOf(SceneName scene);
