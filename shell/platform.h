// platform.h -- the window system as the shell sees it. One call per role that the shell's
// steps need (window class, display mode, window, device context, pixel format, rendering
// context, messages, tick, sleep). Implementations: SDL2 for the programs (platform_sdl.cpp),
// EGL offscreen for headless rendering (platform_offscreen.cpp), and a scripted stand-in in
// the tests. Of the engine only shell/ includes this header; of the tests, the stand-in and
// the tests that drive the shell or the offscreen platform through it.
#pragma once

#include <cstdint>

enum PlatformEventKind {
    eventKeyDown,    // key: virtual-key code
    eventKeyUp,      // key: virtual-key code
    eventSystemKey,  // a key with Alt held, or F10: left to the system
    eventSize,       // width, height: the new client size (0 x 0 when minimised)
    eventMinimised,
    eventRestored,
    eventClose,      // the user asked to close the window
    eventQuit,       // the quit message posted by platformPostQuit; code: its exit code
    eventOther,      // anything else: handed to the default behaviour
};

struct PlatformEvent {
    PlatformEventKind kind;
    int key;
    int width;
    int height;
    int code;
};

enum MessageBoxIcon { iconError, iconWarning, iconInformation };
enum MessageBoxAnswer { answerOk, answerYes, answerNo, answerFailed };

// What the platform needs of the shell above it, handed over rather than called by name, so
// that a platform library links nothing of the shell.
struct PlatformHooks {
    // True once a signal asked the program to quit: a box is then not shown, and a long wait
    // (a display mode being checked) gives up.
    bool (*quitPending)();
    // True exactly once after such a signal: the event queue then reports a close request.
    bool (*takeQuit)();
    // The window's icon: size x size RGBA pixels, rows from the top.
    void (*drawIcon)(int size, unsigned char* rgba);
};

// Hands the platform the shell's hooks; called by the shell before its first window. Until
// then no quit is pending and windows have no icon.
void platformSetHooks(const PlatformHooks& hooks);

// True when a real display is there (SDL falls back to an invisible driver without one).
bool platformHasDisplay();

// Window class: registered at every open, unregistered at every close.
bool platformRegisterClass();
bool platformUnregisterClass();

// Temporary full-screen display mode: false when the display cannot have it. Some systems
// switch only once a full-screen window is shown; platformFullscreenHonoured then tells
// whether the mode really is in force.
bool platformChangeDisplayMode(int width, int height, int bits);
void platformRestoreDisplayMode();
void platformShowCursor(bool visible);

// How a window is made: framed, full screen at the display mode changed for it, or full
// screen over the display at the mode it has (which needs no change).
enum WindowMode { framedWindow = 0, fullscreenWindow = 1, desktopWindow = 2 };

// The size of the display's current mode; false where it cannot be read.
bool platformDesktopSize(int& width, int& height);

// Created hidden; client area width x height; position (0, 0); fullscreenMode a WindowMode.
bool platformCreateWindow(const char* caption, int width, int height, int fullscreenMode);
bool platformDestroyWindow();
bool platformGetDeviceContext();
bool platformReleaseDeviceContext();
// Double-buffered RGBA with colourBits colour and depthBits depth bits, drawn to a window.
bool platformChoosePixelFormat(int colourBits, int depthBits);
bool platformSetPixelFormat();
// An OpenGL context that runs the fixed-function calls: any version from 1.1, of any
// profile that keeps them (the offscreen platform asks for the compatibility profile).
bool platformCreateContext();
bool platformMakeCurrent();
bool platformReleaseCurrent();
bool platformDeleteContext();
void platformShowWindow();
// After showing a full-screen window: true when the display really is width x height.
bool platformFullscreenHonoured(int width, int height);

void platformSwapBuffers();
// Swaps in step with the display's refresh (1) or at once (0), for the current context.
// False where the driver does not offer that interval.
bool platformSetSwapInterval(int interval);
void platformSetTitle(const char* title);
uint32_t platformTicks();  // 32-bit millisecond count; wraps after 49.7 days
// Gives the processor away for about that many milliseconds.
void platformSleep(uint32_t milliseconds);

// Takes one waiting event without blocking; false when the queue is empty.
bool platformPollEvent(PlatformEvent& event);
// Takes the next event, waiting up to timeoutMs milliseconds for one to come; false when none
// came. A process that is not drawing sleeps here instead of polling.
bool platformWaitEvent(PlatformEvent& event, int timeoutMs);
void platformPostQuit(int code);

// A modal message box; ownedByWindow makes the main window its owner. Blocks until answered.
// Where no box can be shown the text goes to stderr and the answer is answerFailed.
MessageBoxAnswer platformMessageBox(const char* text, const char* caption, MessageBoxIcon icon,
                                    bool yesNo, bool ownedByWindow);
