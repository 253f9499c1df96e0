// shell_internal.h -- state and procedures the shell's own files share with each other and
// with its tests; nothing outside shell/ and tests/ includes this
#pragma once

#include "shell/platform.h"

// What exists of the open window; each is forgotten once its release has been attempted.
extern bool classRegistered;
extern bool displayModeSet;   // a full-screen display mode was requested and not yet restored
extern bool cursorHidden;
extern bool mainWindow;
extern bool deviceContext;
extern bool renderContext;
extern bool contextCurrent;   // OpenGL calls reach a context only while this holds

// True after an openRenderWindow that ended because the user declined to go on in a window,
// which is no failure; false after every other open.
extern bool windowedDeclined;

// Exit status when the window could not be opened, or when there is no display at all.
constexpr int exitOpenFailed = 1;
constexpr int exitNoDisplay = 1;
// Exit status when the connection to the display is lost (the X server ended, say).
constexpr int exitDisplayLost = 1;

// Turns one window-system event into shell state: display mapping, activity, quit request,
// key flags. Anything else is left to the system.
void windowProc(const PlatformEvent& event);

// Called by the main loop at the end of every pass that found the queue empty: key releases
// that came before any pass saw their press take effect now.
void settleKeyReleases();
