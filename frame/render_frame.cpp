// render_frame.cpp -- the steps of a frame after its tick is read: camera and animation,
// sampling, drawing. No title, keys or boxes, so that a renderer without a window runs the
// programs' own frame.
#include <GL/gl.h>

#include "frame/frame.h"
#include "internal.h"

// Carries a frame from its tick to the screen: renderFrame sets camera and animation, samples the
// scene into the sampler's store, then draws the resulting mesh. The drawing steps share
// imageFilled, which fillFramePicture sets anew and the upload and draw steps only read, so
// filling comes first. renderFrame does not call clearFrame.
void clearFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void beginFrame(Renderer& renderer, uint32_t tick)
{
    const SceneHooks& scene = renderer.hooks.scene;
    updateCamera(renderer.camera, renderer.settings, scene.orbitRadius, tick);
    scene.animateScene(animTime(tick));
}

void sampleFrame(Renderer& renderer)
{
    // traceFrame prepares the objects for this camera, so beginFrame must have run; it also
    // restarts rayCounters from zero.
    traceFrame(*renderer.sampler, *renderer.scene, renderer.camera, renderer.settings.gridStep,
               renderer.rayCounters);
}

void fillFramePicture(Renderer& renderer, const Mesh& mesh)
{
    // On any path but imagePath the && skips fillFrameImage; false from either side makes
    // drawFramePicture draw the mesh instead.
    renderer.imageFilled = renderer.pathInForce == imagePath &&
                           fillFrameImage(renderer.frameImage, mesh, renderer.mapping,
                                          clearColour, renderer.settings.showSamplePoints);
}

void uploadFramePicture(Renderer& renderer)
{
    // A picture OpenGL refused is drawn as the mesh, this frame and the next ones.
    if (renderer.imageFilled && !uploadFrameImage(renderer.frameImage)) {
        renderer.imageFilled = false;
        renderer.pathInForce = meshPath;
    }
}

void drawFramePicture(const Renderer& renderer, const Mesh& mesh)
{
    if (renderer.imageFilled)
        drawFrameImage(renderer.frameImage);
    else
        drawMesh(mesh, renderer.settings.showSamplePoints);
}

void drawFrameOverlays(const Renderer& renderer)
{
    drawObjectRects(*renderer.scene, renderer.settings.showObjectRects);
    drawHelpOverlay(renderer.helpTexture, renderer.mapping.windowWidth);
}

void drawFrame(Renderer& renderer, const Mesh& mesh)
{
    fillFramePicture(renderer, mesh);
    uploadFramePicture(renderer);
    drawFramePicture(renderer, mesh);
    drawFrameOverlays(renderer);
}

void drawFrame(Renderer& renderer)
{
    // The mesh describes the frame now in the store, so sampling comes before this.
    drawFrame(renderer, frameMesh(*renderer.sampler));
}

void renderFrame(Renderer& renderer, uint32_t tick)
{
    beginFrame(renderer, tick);
    sampleFrame(renderer);
    drawFrame(renderer);
}
