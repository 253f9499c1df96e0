// render_frame.cpp -- the steps of a frame after its tick is read: camera and animation,
// sampling, drawing. No title, keys or boxes, so that a renderer without a window runs the
// programs' own frame.
#include <GL/gl.h>

#include "frame/frame.h"

void clearFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void beginFrame(uint32_t tick)
{
    updateCamera(tick);
    animateScene(animTime(tick));
}

void sampleFrame()
{
    traceFrame(camera, renderSettings.gridStep, rayCounters);
}

void drawFrame(const Mesh& mesh)
{
    drawMesh(mesh, renderSettings.showSamplePoints);
    drawObjectRects(renderSettings.showObjectRects);
    drawHelpOverlay();
}

void drawFrame()
{
    drawFrame(frameMesh());
}

void renderFrame(uint32_t tick)
{
    beginFrame(tick);
    sampleFrame();
    drawFrame();
}
