// scene_setup.cpp -- the set-up steps both scenes share
#include "scenes/scene_setup.h"

#include <GL/gl.h>

#include "frame/frame.h"
#include "sampling/sampling.h"

void setSceneGlState()
{
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void setSceneLights()
{
    lightCount = 2;
    lights[0] = Light{Vec3{9.0f, 9.0f, -5.0f}, Vec3{0.6f, 0.8f, 0.6f}, nullptr};
    lights[1] = Light{Vec3{-9.0f, 9.0f, 9.0f}, Vec3{0.9f, 0.7f, 0.7f}, nullptr};
}

void addGroundPlane(Plane& plane)
{
    plane = Plane();
    plane.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    plane.colour = Vec3{0.2f, 0.2f, 0.5f};
    addObject(&plane);
}

bool loadSceneResources()
{
    allocateSampleStore();
    // A fresh record: the texture of the previous context went with that context.
    helpTexture = Texture();
    return helpTexture.load(helpImagePath);
}
