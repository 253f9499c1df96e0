// display.cpp -- the window as the frame sees it: key state, client size, the display mapping
// that places trace pixels on the client area, the drawing path, and the set-up of a new
// rendering context
#include <GL/gl.h>

#include "frame/frame.h"
#include "frame/internal.h"

bool keyDown[256] = {};
int windowWidth = 0;
int windowHeight = 0;

// OpenGL calls reach a context only from a set-up until the context is given up.
static bool contextReady = false;

static DisplayMapping mapping;

static bool automaticPath = true;
static DrawingPath requestedPath = meshPath;
static DrawingPath pathInForce = meshPath;

// The image path's picture, sized with the window and filled by render_frame.cpp.
FrameImage frameImage;

constexpr float clearGrey = 200.0f / 255.0f;
const float clearColour[3] = {clearGrey, clearGrey, clearGrey};

static void sizeImageForWindow();

// With a context up, the request takes effect at once: the tools measure both paths in one
// context.
static void decideDrawingPath()
{
    pathInForce = automaticPath ? automaticDrawingPath() : requestedPath;
    sizeImageForWindow();
}

void requestDrawingPath(DrawingPath path)
{
    automaticPath = false;
    requestedPath = path;
    if (contextReady)
        decideDrawingPath();
}

void requestAutomaticDrawingPath()
{
    automaticPath = true;
    if (contextReady)
        decideDrawingPath();
}

DrawingPath drawingPathInForce()
{
    return pathInForce;
}

const DisplayMapping& currentDisplayMapping()
{
    return mapping;
}

// The image goes with the client size; without memory for it the mesh draws.
static void sizeImageForWindow()
{
    if (pathInForce == imagePath &&
        !sizeFrameImage(frameImage, mapping.windowWidth, mapping.windowHeight, sampleCapacity,
                        slotsForCapacity(sampleCapacity)))
        pathInForce = meshPath;
}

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

    mapping.traceWidth = renderSettings.traceWidth;
    mapping.traceHeight = renderSettings.traceHeight;
    mapping.shift = renderSettings.gridStep / 2;
    mapping.windowWidth = width;
    mapping.windowHeight = height;
    applyMappingToOpenGL(mapping);
    sizeImageForWindow();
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

void setUpRenderingContext(int width, int height)
{
    contextReady = true;
    beginImageContext(frameImage);
    pathInForce = automaticPath ? automaticDrawingPath() : requestedPath;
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
