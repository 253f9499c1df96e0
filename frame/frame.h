// frame.h -- what happens once per frame: statistics, key commands, tracing, drawing, help
#pragma once

#include <cstdint>

#include "frame/camera.h"
#include "frame/settings.h"

// Scene hooks: every program links exactly one scene that defines these (and sets
// orbitRadius, camera.h).
bool setupScene();               // called at the end of every successful openRenderWindow
void animateScene(float t);      // called once per frame with the frame's animTime

// Statistics of the title line, owned by the frame step.
extern int frameCounter;
extern uint32_t lastStatsTime;

// One frame: statistics, clear, key commands, then renderFrame at the tick read once.
void frameStep();
// The first two steps of frameStep: on every 20th call since the last update, the frame rate
// and the previous frame's ray counters go into the title; then the call is counted.
void updateStatistics();
// Carries out every key command whose keyDown entry is set, in a fixed order, and clears
// those entries.
void applyKeyCommands();
// Steps of the frame after its tick is read: camera, animation, sampling, drawing.
void renderFrame(uint32_t tick);
// The three drawing steps: mesh, object rectangles, help overlay.
void drawFrame();

// An OpenGL texture loaded from an image file.
struct Texture {
    unsigned name = 0;  // OpenGL texture name plus one; 0 while none is held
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
