// display.cpp -- the window as the frame sees it: the display mapping that places trace
// pixels on the client area, the drawing path, and the set-up of a new rendering context
#include <GL/gl.h>

#include "frame/frame.h"
#include "internal.h"

constexpr float clearGrey = 200.0f / 255.0f;
const float clearColour[3] = {clearGrey, clearGrey, clearGrey};

// The image goes with the client size; without memory for it, or for a window larger than
// any texture, the mesh draws.
static void sizeImageForWindow(Renderer& renderer)
{
    const DisplayMapping& mapping = renderer.mapping;
    if (renderer.pathInForce == imagePath &&
        !sizeFrameImage(renderer.frameImage, mapping.windowWidth, mapping.windowHeight,
                        renderer.traceCapacity, slotsForCapacity(renderer.traceCapacity)))
        renderer.pathInForce = meshPath;
}

static DrawingPath pathToDrawBy(const Renderer& renderer)
{
    return renderer.automaticPath ? automaticDrawingPath() : renderer.requestedPath;
}

// With a context up, the request takes effect at once: the tools measure both paths in one
// context.
static void decideDrawingPath(Renderer& renderer)
{
    renderer.pathInForce = pathToDrawBy(renderer);
    sizeImageForWindow(renderer);
}

void requestDrawingPath(Renderer& renderer, DrawingPath path)
{
    renderer.automaticPath = false;
    renderer.requestedPath = path;
    if (renderer.contextReady)
        decideDrawingPath(renderer);
}

void requestAutomaticDrawingPath(Renderer& renderer)
{
    renderer.automaticPath = true;
    if (renderer.contextReady)
        decideDrawingPath(renderer);
}

void applyDisplayMapping(Renderer& renderer, WindowState& window, int width, int height)
{
    if (height == 0)
        height = 1;
    window.width = width;
    window.height = height;
    // Before the context is set up (a size event during creation) only the size is kept;
    // the set-up applies the mapping again once the context is there.
    if (!renderer.contextReady)
        return;

    DisplayMapping& mapping = renderer.mapping;
    mapping.traceWidth = renderer.settings.traceWidth;
    mapping.traceHeight = renderer.settings.traceHeight;
    mapping.shift = renderer.settings.gridStep / 2;
    mapping.windowWidth = width;
    mapping.windowHeight = height;
    applyMappingToOpenGL(mapping);
    // Decided anew: a window too large for the picture, drawn as a mesh, may have shrunk.
    decideDrawingPath(renderer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The state every new context starts with: a grey clear, depth testing with <=.
static void setInitialGlState()
{
    glClearColor(clearColour[0], clearColour[1], clearColour[2], 0.0f);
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

bool setUpRenderingContext(Renderer& renderer, WindowState& window, int width, int height)
{
    renderer.contextReady = true;
    renderer.contextNumber++;
    // Sized before anything is, so that no frame of the sizes the settings step through
    // needs more.
    const int capacity = traceCapacityOf(renderer.settings);
    if (renderer.traceCapacity < capacity)
        renderer.traceCapacity = capacity;
    beginImageContext(renderer.frameImage);
    renderer.pathInForce = pathToDrawBy(renderer);
    applyDisplayMapping(renderer, window, width, height);
    setInitialGlState();
    setMeshGlState();
    // Without the store every frame would be empty: the caller gives up instead.
    if (!allocateSampleStore(*renderer.sampler, renderer.traceCapacity))
        return false;
    // A fresh record: the texture of the previous context went with that context.
    const FrameServices& services = renderer.hooks.services;
    renderer.helpTexture = Texture();
    renderer.helpTexture.load(services.helpPicturePath().c_str(), services.loadBitmapImage);
    renderer.hooks.scene.setupScene(*renderer.scene);
    // The new scene's objects may be elsewhere: no cache may point at the last one's.
    forgetShadowCaches(*renderer.sampler);
    return true;
}

void endRenderingContext(Renderer& renderer)
{
    renderer.contextReady = false;
    renderer.contextNumber++;
}
