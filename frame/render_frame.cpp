// render_frame.cpp -- the steps of a frame after its tick is read; needs no window services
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
