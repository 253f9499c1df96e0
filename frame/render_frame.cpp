// render_frame.cpp -- the steps of a frame after its tick is read: no title, keys or boxes, so
// that a renderer without a window can run frames
#include "frame/frame.h"
#include "sampling/sampling.h"

void renderFrame(uint32_t tick)
{
    updateCamera(tick);
    animateScene(animTime(tick));
    traceFrame();
    drawFrame();
}

void drawFrame()
{
    drawMesh();
    drawObjectRects();
    drawHelpOverlay();
}
