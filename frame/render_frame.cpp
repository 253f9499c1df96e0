// render_frame.cpp -- the steps of a frame after its tick is read: camera and animation,
// sampling, drawing. No title, keys or boxes, so that a renderer without a window runs the
// programs' own frame.
#include <GL/gl.h>

#include "frame/frame.h"
#include "frame/internal.h"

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

// Whether this frame's picture is the image: on the image path, once its fill has succeeded.
static bool imageFilled = false;

void fillFramePicture(const Mesh& mesh)
{
    imageFilled = drawingPathInForce() == imagePath &&
                  fillFrameImage(frameImage, mesh, currentDisplayMapping(), clearColour,
                                 renderSettings.showSamplePoints);
}

void uploadFramePicture()
{
    if (imageFilled)
        uploadFrameImage(frameImage);
}

void drawFramePicture(const Mesh& mesh)
{
    if (imageFilled)
        drawFrameImage(frameImage);
    else
        drawMesh(mesh, renderSettings.showSamplePoints);
}

void drawFrameOverlays()
{
    drawObjectRects(renderSettings.showObjectRects);
    drawHelpOverlay();
}

void drawFrame(const Mesh& mesh)
{
    fillFramePicture(mesh);
    uploadFramePicture();
    drawFramePicture(mesh);
    drawFrameOverlays();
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
