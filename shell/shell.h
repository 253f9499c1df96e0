// shell.h -- program entry, main loop, the window with its rendering context, key state,
// and the few window-system services the frame step uses
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Virtual-key codes of the keys the program reads; letters use their capital's code.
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

constexpr const char* windowCaption = "Vexlar High Performance Rendering";
constexpr int startWidth = 640;
constexpr int startHeight = 480;
constexpr int startColourBits = 32;

// Process-wide shell state; lives for the whole run, across window re-creation.
extern unsigned char keyDown[256];  // 1 while a key's last message was key-down
extern int appActive;               // 0 while the window is minimised
extern int fullscreen;              // current display mode: 0 windowed, 1 full screen
extern int windowWidth;             // client size as last given to applyDisplayMapping
extern int windowHeight;            // never 0 after applyDisplayMapping

// Start, main loop and end of both programs; returns the exit status.
int runProgram();

// Opens the window, its rendering context and (in full screen) the display mode, sets the
// initial OpenGL state and calls setupScene. False after reporting.
bool openRenderWindow(const char* caption, int width, int height, int colourBits, int fullscreenMode);
// Releases whatever exists of display mode, context, window and class. Safe when partly open.
void closeRenderWindow();
// Viewport, matrices that place trace pixels on the client area, and clear.
void applyDisplayMapping(int width, int height);
// The initial OpenGL state of a new rendering context.
void setInitialGlState();

// Services for the frame step.
uint32_t readTickCount();
void setWindowTitle(const char* title);
void showAboutBox(const char* text);

// A decoded picture: tightly packed RGB bytes, rows from the bottom of the picture up.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// The largest side of a picture the decoder takes: sixteen times the help picture's, and a
// whole picture of it is 48 MB. Larger ones are refused before any pixel memory is taken.
constexpr int maxBitmapSide = 4096;

// Decodes the bytes of a Windows BMP file. On failure returns false with a reason.
bool decodeBitmap(const unsigned char* bytes, size_t size, RgbImage& image, std::string& error);
// Reads and decodes a BMP file; on failure shows one message that names the file. Only a
// regular file is read, and of it only what its headers can use; memory in use peaks at
// about twice the decoded picture.
bool loadBitmapImage(const char* path, RgbImage& image);
