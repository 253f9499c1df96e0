// display.cpp -- the window as the frame sees it: key state, client size, the display mapping
// that places trace pixels on the client area, and the set-up of a new rendering context
#include <GL/gl.h>

#include "frame/frame.h"

bool keyDown[256] = {};
int windowWidth = 0;
int windowHeight = 0;

// OpenGL calls reach a context only from a set-up until the context is given up.
static bool contextReady = false;

constexpr float clearGrey = 200.0f / 255.0f;

void applyDisplayMapping(int width, int height)
{
    if (height == 0)
        height = 1;
    windowWidth = width;
    windowHeight = height;
    // Before the context is set up (a size event during creation) only the size is kept;
    // the set-up applies the mapping again once the context is there.
    if (!contextReady)
        return;

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Trace pixel (x, y) lands at 2 (x + h) / traceWidth - 1, 2 (y + h) / traceHeight - 1:
    // the trace area fills the client area, shifted by half a grid step.
    glScalef(2.0f, 2.0f, 2.0f);
    glTranslatef(-0.5f, -0.5f, 0.0f);
    glScalef(1.0f / static_cast<float>(renderSettings.traceWidth),
             1.0f / static_cast<float>(renderSettings.traceHeight), 1.0f);
    float halfStep = static_cast<float>(renderSettings.gridStep / 2);
    glTranslatef(halfStep, halfStep, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The state every new context starts with: a grey clear, depth testing with <=.
static void setInitialGlState()
{
    glClearColor(clearGrey, clearGrey, clearGrey, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

// What the mesh is drawn with, overriding part of the initial state: smooth shading, the
// fastest perspective hint, no polygon smoothing, depth test or culling; then a clear.
static void setMeshGlState()
{
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void setUpRenderingContext(int width, int height)
{
    contextReady = true;
    applyDisplayMapping(width, height);
    setInitialGlState();
    setMeshGlState();
    // A store that cannot be had leaves frames empty; the program still runs.
    allocateSampleStore(sampleCapacity);
    // A fresh record: the texture of the previous context went with that context.
    helpTexture = Texture();
    helpTexture.load(helpPicturePath().c_str());
    setupScene();
}

void endRenderingContext()
{
    contextReady = false;
}
