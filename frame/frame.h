// frame.h -- what frame control offers: the render settings and the frame's ray counts, the
// orbiting camera, key state and window size, the display mapping and the set-up of a new
// rendering context, the steps of one frame, and the help overlay. Also declared here: the
// hooks each program's scene provides, and the services the shell provides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/drawing.h"
#include "sampling/sampling.h"
#include "trace/camera.h"
#include "trace/counters.h"

// ---- Render settings ----

struct Resolution {
    int width;
    int height;
};

constexpr int resolutionCount = 6;
constexpr Resolution resolutionTable[resolutionCount] = {
    {160, 120}, {320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768},
};
constexpr int maxTraceWidth = resolutionTable[resolutionCount - 1].width;
constexpr int maxTraceHeight = resolutionTable[resolutionCount - 1].height;
// What the sample store holds: every row of the table fits without reallocation.
constexpr int sampleCapacity = maxTraceWidth * maxTraceHeight;

// The programs start at 512 x 384 with grid step 4.
constexpr int startResolutionIndex = 2;
constexpr int startGridStep = 4;
// The keys move the grid step between these; the tools may also ask for 1 (every pixel).
constexpr int minGridStep = 2;
constexpr int maxGridStep = 32;

struct RenderSettings {
    int resolutionIndex;    // row of resolutionTable in use
    int traceWidth;         // its columns ...
    int traceHeight;        // ... and rows
    int gridStep;           // spacing of the coarse grid in trace pixels
    bool showSamplePoints;  // the sample-point overlay
    bool showObjectRects;   // the object-rectangle overlay
};

// The settings in force, read by the whole frame. Written only through changeRenderSettings:
// by the key commands at the start of a frame step, and by the tools before a frame. They
// keep their values when the rendering context is made anew.
extern const RenderSettings& renderSettings;
// The resolution index is clamped to the table; the trace size follows from it.
void changeRenderSettings(int resolutionIndex, int gridStep, bool showSamplePoints,
                          bool showObjectRects);

// The ray counts of the last frame: written by sampleFrame, read by the title and the tools.
extern RayCounters rayCounters;

// ---- The orbiting camera ----

// Written only by updateCamera, once per frame; read by the frame's sampling.
extern Camera camera;

constexpr float cameraAngularSpeed = 0.00033333333f;  // radians per millisecond
constexpr float animationRate = 0.0004f;             // animation time per millisecond

// Places the eye on its orbit for the millisecond count and sets up the pixel mapping for
// the trace resolution in force.
void updateCamera(uint32_t count);
// The scenes' animation time for a millisecond count.
float animTime(uint32_t count);
// Milliseconds of one revolution of the camera, 2 pi / cameraAngularSpeed.
double cameraRevolutionMs();

// ---- Keys and the window ----

// Virtual-key codes of the keys the programs read; letters use their capital's code.
enum VirtualKey {
    vkEscape = 0x1B,
    vkLeft = 0x25,
    vkUp = 0x26,
    vkRight = 0x27,
    vkDown = 0x28,
    vkF1 = 0x70,
    vkF8 = 0x77,
    vkF10 = 0x79,
};

// Filled by the shell's window procedure; read and cleared by the frame step's key commands
// (and the shell's main loop for Escape and F8). Set while a key's last message was a press.
extern bool keyDown[256];
// Client size as last given to applyDisplayMapping or to the set-up of a rendering context;
// the height is never 0 after either.
extern int windowWidth;
extern int windowHeight;

// Records the client size and, while a rendering context is set up, sets the viewport and
// matrices that place trace pixels on the client area (shifted by half the grid step in
// force), sizes the image of the image path for it, and clears. A height of 0 (a minimised
// window) counts as 1.
void applyDisplayMapping(int width, int height);
// The mapping as last applied: the trace size and grid step then in force, the client size.
const DisplayMapping& currentDisplayMapping();

// Which path draws the frames: the one asked for (the programs' VEXLAR_DRAW, the tools'
// --draw), or without a request the one that suits the renderer. Decided at each set-up of a
// rendering context, and at once when asked while one is set up.
void requestDrawingPath(DrawingPath path);
void requestAutomaticDrawingPath();
DrawingPath drawingPathInForce();

// Called by the shell once a new rendering context is current, with the client size: the
// display mapping, the OpenGL state the frame draws with, the sample store, the help texture,
// and then the program's setupScene. A missing help picture is reported by the loader and
// leaves a plain overlay; the rest goes on.
void setUpRenderingContext(int width, int height);
// Called by the shell before it releases the rendering context: OpenGL is not called again
// until the next set-up.
void endRenderingContext();

// ---- One frame ----

// Statistics of the title line, owned by the frame step.
extern int frameCounter;
extern uint32_t lastStatsTime;

// One frame step: statistics, clear, key commands, then renderFrame at the tick read once.
void frameStep();
// On every 20th call since the last update the frame rate and the previous frame's ray counts
// go into the title; then the call is counted.
void updateStatistics();
// Carries out every key command whose entry is set, in a fixed order, and clears those
// entries.
void applyKeyCommands();
// Clears the colour and depth buffers.
void clearFrame();
// The steps after the tick is read: beginFrame, sampleFrame, drawFrame.
void renderFrame(uint32_t tick);
// The camera for the tick and the scene's animation at the same tick.
void beginFrame(uint32_t tick);
// Both sampling passes over the camera's view at the grid step in force, into rayCounters.
void sampleFrame();
// The drawing steps: the frame's picture from its mesh (or another), object rectangles,
// help overlay.
void drawFrame();
void drawFrame(const Mesh& mesh);
// drawFrame's steps one by one, for the tools that time them: the picture's fill on the
// sampling threads and its upload (on the image path; nothing on the mesh path), the picture
// drawn by OpenGL (the image, or the mesh), then the object rectangles and the help overlay.
void fillFramePicture(const Mesh& mesh);
void uploadFramePicture();
void drawFramePicture(const Mesh& mesh);
void drawFrameOverlays();

// ---- The help overlay ----

// An OpenGL texture loaded from an image file.
struct Texture {
    unsigned name = 0;  // OpenGL texture name; 0 while none is held
    int width = 0;
    int height = 0;

    // Needs a current rendering context. False when the image could not be read; the
    // texture name then stays generated, without an image.
    bool load(const char* path);
    void bind() const;
};

extern Texture helpTexture;
constexpr const char* helpImagePath = "./data/keys.bmp";

// Lays the key-help picture over the bottom right of the window, 256 pixels wide.
void drawHelpOverlay();

// ---- Provided by the program's scene ----

// Builds the scene: the lights, and objectList emptied and refilled. Called at the end of
// every set-up of a rendering context.
void setupScene();
// Moves the scene's objects for the frame's animTime; called before the frame's sampling.
void animateScene(float t);
// Radius of the eye's orbit: a constant of the program's scene, set before the first frame.
extern float orbitRadius;

// ---- Provided by the shell ----

// The window system's 32-bit millisecond count; wraps after 49.7 days.
uint32_t readTickCount();
void setWindowTitle(const char* title);
// The modal About box, owned by the window; returns once it is closed.
void showAboutBox(const char* text);
// The help picture to read: helpImagePath where anything is there, else the copy installed
// beside the program (found from the program's own path) where that exists, else
// helpImagePath, whose loader then reports the picture missing.
std::string helpPicturePath();

// A decoded picture: tightly packed RGB bytes, rows from the bottom of the picture up.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Reads and decodes a BMP file; on failure shows one message that names the file. Only a
// regular file is read, and of it only what its headers can use; memory in use peaks at
// about twice the decoded picture.
bool loadBitmapImage(const char* path, RgbImage& image);
