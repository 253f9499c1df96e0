// shell.h -- what the application shell offers: the program entry and main loop, the window
// with its rendering context and display mode, and the BMP decoder. It also provides the
// services that frame/frame.h declares (tick, title, About box, reading pictures).
#pragma once

#include <cstddef>
#include <string>

#include "frame/frame.h"

constexpr const char* windowCaption = "Vexlar High Performance Rendering";
constexpr int startWidth = 640;
constexpr int startHeight = 480;
constexpr int startColourBits = 32;

// Process-wide shell state; lives for the whole run, across window re-creation. Written by
// the window procedure (appActive) and by the window's open and the main loop (fullscreen).
extern bool appActive;   // false while the window is minimised
extern bool fullscreen;  // current display mode

// Start, main loop and end of both programs; returns the exit status. The frames are
// sampled on every hardware thread, or on as many as VEXLAR_THREADS says, and drawn by the
// path that suits the renderer, or by the one VEXLAR_DRAW names.
int runProgram();

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that no file
// opened later takes its number and a message meant for the terminal ends up in it (an output
// file, the X server's connection). What goes to a closed output is lost. False when
// /dev/null cannot be opened. Call first thing in main, before anything opens a file.
bool openClosedStandardDescriptors();
constexpr const char* standardDescriptorsFailure =
    "a standard input, output or error is closed, and \"/dev/null\" cannot be opened for it";

// Ends the process by the signal's default action, from the calling thread, so that the
// exit status tells that it was the signal (128 + signal): the last resort of the programs'
// and the tools' signal handling.
[[noreturn]] void endBySignal(int signalNumber);

// Blocks SIGINT, SIGTERM and SIGHUP, those not ignored at the start (a nohup stays), in the
// calling thread and every thread it starts later, and starts a thread that waits for the
// first of them and calls onSignal with it. Without that thread the signals stay unblocked,
// so that they still end the process. The programs' quit watch and the tools' clean-up.
void startSignalWatch(void (*onSignal)(int));

constexpr const char* threadsVariable = "VEXLAR_THREADS";
// The sampling threads the environment asks for: VEXLAR_THREADS, or every hardware thread
// when it is not set; a value that is no count from 1 to 256 is refused with one line on
// stderr, and every hardware thread is used.
int samplingThreadsWanted();

constexpr const char* drawVariable = "VEXLAR_DRAW";
// Asks the frame for the drawing path VEXLAR_DRAW names ("mesh" or "image"); without it, or
// with any other value (refused with one line on stderr), for the renderer's choice.
void requestDrawingPathOfEnvironment();

// Opens the window, its rendering context and (in full screen) the display mode, then has the
// frame set the context up (setUpRenderingContext), which builds the scene. False after
// reporting.
bool openRenderWindow(const char* caption, int width, int height, int colourBits,
                      bool fullscreenMode);
// Releases whatever exists of display mode, context, window and class. Safe when partly open.
void closeRenderWindow();

// The largest side of a picture the decoder takes: sixteen times the help picture's, and a
// whole picture of it is 48 MB. Larger ones are refused before any pixel memory is taken.
constexpr int maxBitmapSide = 4096;

// Decodes the bytes of a Windows BMP file. On failure returns false with a reason.
bool decodeBitmap(const unsigned char* bytes, size_t size, RgbImage& image, std::string& error);
