// frame.h -- what frame control offers: the render settings, the orbiting camera, the display
// mapping and the set-up of a new rendering context, the steps of one frame, and the help
// overlay; the records they work on (the renderer, the window state), and the hooks record
// through which the frame reaches the program's scene and the shell's services.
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

// A trace size beside the table's rows (--trace-size, the tools' --resolution): even sides,
// so that the view's half sizes are whole, up to 4096 each.
constexpr int minTraceSide = 2;
constexpr int maxTraceSide = 4096;
// "WxH" with such sides, and nothing before, between or after them.
bool parseTraceSize(const char* text, Resolution& size);
// What it takes is said to the user by Message::traceSizeRule.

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
    // A size that is no row of the table, which the index steps through among the rows by
    // its pixel count; 0 x 0 for none, and the index is then a row of the table.
    Resolution extraSize;
};

constexpr RenderSettings startSettings = {
    startResolutionIndex,
    resolutionTable[startResolutionIndex].width,
    resolutionTable[startResolutionIndex].height,
    startGridStep,
    false,
    false,
    {0, 0},
};

// The only way settings change, so that the trace size always matches the index: the index
// is clamped to the sizes the settings step through and the trace size follows from it.
void changeRenderSettings(RenderSettings& settings, int resolutionIndex, int gridStep,
                          bool showSamplePoints, bool showObjectRects);

// The sizes keys H and L step through: the table's rows, with the extra size, if any, after
// every row of fewer pixels and before the rest.
int traceSizeCount(const RenderSettings& settings);
Resolution traceSizeAt(const RenderSettings& settings, int index);
// Puts the size in force: a row of the table (no extra size then), or any other size, which
// becomes the extra size. The grid step and the overlays stay.
void selectTraceSize(RenderSettings& settings, Resolution size);
// The trace pixels of the largest size the settings step through.
int traceCapacityOf(const RenderSettings& settings);

// ---- The orbiting camera ----

constexpr float cameraAngularSpeed = 0.00033333333f;  // radians per millisecond
constexpr float animationRate = 0.0004f;             // animation time per millisecond

// Places the eye on its orbit of the scene's radius for the millisecond count and sets up the
// pixel mapping for the settings' trace resolution.
void updateCamera(Camera& camera, const RenderSettings& settings, float orbitRadius,
                  uint32_t count);
// The scenes' animation time for a millisecond count.
float animTime(uint32_t count);
// Milliseconds of one revolution of the camera, 2 pi / cameraAngularSpeed.
double cameraRevolutionMs();

// ---- The scene's hooks and the shell's services ----

// A decoded picture: tightly packed RGB bytes, rows from the bottom of the picture up.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// What the program's scene gives the frame. Each scene library defines one of these.
struct SceneHooks {
    // Builds the scene into the record: the lights, and its objects emptied and refilled.
    // Called at the end of every set-up of a rendering context.
    void (*setupScene)(Scene& scene);
    // Moves the scene's objects for the frame's animTime; called before the frame's sampling.
    void (*animateScene)(float t);
    // Radius of the eye's orbit.
    float orbitRadius;
};

// What the frame needs of the window system and the file system; the shell provides them
// (shellServices), the tests their stand-ins.
struct FrameServices {
    // The window system's 32-bit millisecond count; wraps after 49.7 days.
    uint32_t (*readTickCount)();
    void (*setWindowTitle)(const char* title);
    // The modal About box, owned by the window; returns once it is closed.
    void (*showAboutBox)(const char* text);
    // Reads and decodes a BMP file; on failure shows one message that names the file.
    bool (*loadBitmapImage)(const char* path, RgbImage& image);
    // The help picture to read (helpImagePath, or the copy installed beside the program).
    std::string (*helpPicturePath)();
};

// Everything the frame calls above itself, handed over as one record so that the frame links
// nothing of the layers above it.
struct FrameHooks {
    SceneHooks scene;
    FrameServices services;
};

// ---- The help overlay ----

// An OpenGL texture loaded from an image file.
struct Texture {
    unsigned name = 0;  // OpenGL texture name; 0 while none is held
    int width = 0;
    int height = 0;

    // Needs a current rendering context; the picture is read with loadImage. False when the
    // image could not be read; the texture name then stays generated, without an image.
    bool load(const char* path, bool (*loadImage)(const char* path, RgbImage& image));
    void bind() const;
};

constexpr const char* helpImagePath = "./data/keys.bmp";

// Lays the key-help picture over the bottom right of a window windowWidth pixels wide, 256
// pixels wide itself.
void drawHelpOverlay(const Texture& texture, int windowWidth);

// ---- The records ----

// The window as the frame sees it: the keys held and the client size.
struct WindowState {
    // Set by the shell's window procedure while a key's last message was a press; read and
    // cleared by the key commands (applyKeyCommands), and by the shell's main loop for Escape
    // and F8.
    bool keyDown[256] = {};
    // Client size as last given to applyDisplayMapping, to the set-up of a rendering context
    // or to the shell's opening of the window; the height is never 0 after the first two.
    int width = 0;
    int height = 0;
};

// The process's window state: written by the shell's window procedure and window (and through
// them applyDisplayMapping); read by the key commands, the main loop and the tools.
extern WindowState windowState;

// A frame sampled (and on the image path filled) ahead of the one being shown, with what it
// was made with: it is shown only while all of that still holds, else it is sampled again.
struct FrameAhead {
    bool held = false;  // sampled and not yet shown
    uint32_t tick = 0;
    RenderSettings settings = startSettings;
    uint32_t lightCount = 0;
    DisplayMapping mapping;
    DrawingPath path = meshPath;
    unsigned contextNumber = 0;
    RayCounters rayCounters;  // its counts, which the title gives once it has been shown
};

struct FrameThread;

// Everything frame control keeps from one call to the next. Each field says who writes it.
struct Renderer {
    // The scene's hooks and the shell's services: written once before the first rendering
    // context is set up (runProgram, the tools' headless frame, the tests' stand-ins).
    FrameHooks hooks = {};
    // The scene it renders and the sampler it samples with (the process's scene and sampler,
    // or a test's): written with the hooks. The frame hands the scene to the scene's set-up
    // and to the sampler; the key command X switches one of its lights off and on.
    Scene* scene = nullptr;
    Sampler* sampler = nullptr;
    // The settings in force, read by the whole frame. Written only through
    // changeRenderSettings: by the key commands at the start of a frame step, and by the tools
    // before a frame. They keep their values when the rendering context is made anew.
    RenderSettings settings = startSettings;
    // Trace pixels the sample store and the image's scratch are sized for: at least
    // traceCapacityOf(settings), raised to it by each set-up of a rendering context; the tools
    // raise it before the first set-up to hold every size they will ask for. A frame larger
    // than the store samples nothing.
    int traceCapacity = sampleCapacity;
    // The frame's view: written by updateCamera once per frame (beginFrame); read by the
    // frame's sampling.
    Camera camera = {};
    // The ray counts of the last frame: written by sampleFrame, read by the title and the
    // tools.
    RayCounters rayCounters;
    // The title's statistics: frame steps since the last title, and when it was written.
    // Written by updateStatistics.
    int frameCounter = 0;
    uint32_t lastStatsTime = 0;
    // The key-help picture of the current context: loaded by each context's set-up.
    Texture helpTexture;
    // The display mapping as last applied (applyDisplayMapping): the trace size and grid step
    // then in force, the client size.
    DisplayMapping mapping;
    // The drawing path: the one asked for (requestDrawingPath), or without a request the
    // renderer's choice (automaticPath); the path in force is decided at each set-up, at once
    // when asked while a context is set up, and falls back to the mesh when the image cannot
    // be had.
    bool automaticPath = true;
    DrawingPath requestedPath = meshPath;
    DrawingPath pathInForce = meshPath;
    // The image path's picture: sized by the display mapping, filled and shown by the drawing
    // steps; imageFilled says whether this frame's fill succeeded.
    FrameImage frameImage;
    bool imageFilled = false;
    // OpenGL calls reach a context only from a set-up (setUpRenderingContext) until the
    // context is given up (endRenderingContext).
    bool contextReady = false;
    // Counts the rendering contexts set up and given up: written by setUpRenderingContext and
    // endRenderingContext; a frame sampled ahead is shown only in the context it was made for.
    unsigned contextNumber = 0;
    // The thread that samples and fills the next frame while the main thread shows the last
    // (frames in a pipeline): made by startFramePipeline, ended by stopFramePipeline; null
    // while the frames run one after the other.
    FrameThread* frameThread = nullptr;
    // The frame sampled ahead: written while it is sampled (on the frame thread, or by the
    // frame step when there is none to show), read by the frame step that shows it.
    FrameAhead ahead;
    // The tick of the frame last shown: written by the frame step, read by the tests.
    uint32_t shownTick = 0;
};

// The process's renderer: driven by the shell's main loop and window, or by the tools.
extern Renderer renderer;

// ---- The window and the rendering context ----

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

// Records the client size in the window state and, while a rendering context is set up, sets
// the viewport and matrices that place trace pixels on the client area (shifted by half the
// grid step in force), sizes the image of the image path for it, and clears. A height of 0 (a
// minimised window) counts as 1.
void applyDisplayMapping(Renderer& renderer, WindowState& window, int width, int height);

// Which path draws the frames: the one asked for (the programs' VEXLAR_DRAW, the tools'
// --draw), or without a request the one that suits the renderer. Decided at each set-up of a
// rendering context, and at once when asked while one is set up.
void requestDrawingPath(Renderer& renderer, DrawingPath path);
void requestAutomaticDrawingPath(Renderer& renderer);

// Called by the shell once a new rendering context is current, with the client size: the
// display mapping, the OpenGL state the frame draws with, the sample store, the help texture,
// and then the scene's setupScene. A missing help picture is reported by the loader and
// leaves a plain overlay; the rest goes on. False, before the help texture and the scene's
// set-up, when the sample store cannot be allocated.
bool setUpRenderingContext(Renderer& renderer, WindowState& window, int width, int height);
// Called by the shell before it releases the rendering context: OpenGL is not called again
// until the next set-up.
void endRenderingContext(Renderer& renderer);

// ---- One frame ----

// One frame step: statistics, clear, key commands, then renderFrame at the tick read once.
// With the frames in a pipeline, the frame shown is the one sampled ahead in the step before
// (or, where that one no longer fits the settings, the window or the context, one sampled
// now), and the next frame is handed to the frame thread at a tick read after it is drawn:
// the caller swaps the buffers and then waits for it (awaitFrameAhead).
void frameStep(Renderer& renderer, WindowState& window);

// ---- Frames in a pipeline ----

// Makes the frame thread: from then on each frame step draws the frame sampled in the step
// before while the next is sampled and filled on the frame thread and the sampling threads.
// False when the thread could not be made: the frames then run one after the other. Not to be
// called while a frame is sampled ahead.
bool startFramePipeline(Renderer& renderer);
// Waits for the frame handed to the frame thread, if any, and ends the thread.
void stopFramePipeline(Renderer& renderer);
// Returns once the frame handed to the frame thread by the last frame step is sampled and
// filled; at once without one. Nothing of the renderer, the scene or the sampler may be
// touched before this returns, OpenGL apart.
void awaitFrameAhead(Renderer& renderer);
// Forgets the frame sampled ahead, so that the next frame step samples its own: for a window
// that showed nothing for a while (minimised), whose next frame should be of its own time.
void forgetFrameAhead(Renderer& renderer);
// On every 20th call since the last update the frame rate and the previous frame's ray counts
// go into the title; then the call is counted.
void updateStatistics(Renderer& renderer);
// Carries out every key command whose entry is set, in a fixed order, and clears those
// entries.
void applyKeyCommands(Renderer& renderer, WindowState& window);
// Clears the colour and depth buffers.
void clearFrame();
// The steps after the tick is read: beginFrame, sampleFrame, drawFrame.
void renderFrame(Renderer& renderer, uint32_t tick);
// The camera for the tick and the scene's animation at the same tick.
void beginFrame(Renderer& renderer, uint32_t tick);
// Both sampling passes over the camera's view at the grid step in force, into rayCounters.
void sampleFrame(Renderer& renderer);
// The drawing steps: the frame's picture from its mesh (or another), object rectangles,
// help overlay.
void drawFrame(Renderer& renderer);
void drawFrame(Renderer& renderer, const Mesh& mesh);
// drawFrame's steps one by one, for the tools that time them: the picture's fill on the
// sampling threads and its upload (on the image path; nothing on the mesh path), the picture
// drawn by OpenGL (the image, or the mesh), then the object rectangles and the help overlay.
void fillFramePicture(Renderer& renderer, const Mesh& mesh);
void uploadFramePicture(Renderer& renderer);
void drawFramePicture(const Renderer& renderer, const Mesh& mesh);
void drawFrameOverlays(const Renderer& renderer);
