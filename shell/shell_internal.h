// shell_internal.h -- state and procedures the shell's own files share with each other and
// with its tests; nothing outside shell/ and tests/ includes this
#pragma once

#include <string>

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

// The help picture's file name, in ./data and in the installed data folder.
constexpr const char* helpPictureName = "keys.bmp";
// helpPicturePath for a program whose executable is programFile (empty when unknown): the
// installed copy is programFile's folder, then installedDataFolder, then helpPictureName.
std::string helpPictureFor(const std::string& programFile);

// --vsync: set by runProgram; each new rendering context then asks for a swap interval of 1,
// and the first refusal of a run is told in one line on stderr.
extern bool vsyncWanted;
extern bool vsyncRefusalTold;

// The pace of --max-fps: the frames of a schedule are due 1000 / maxFps milliseconds apart,
// counted from its start, so that rounding to whole milliseconds never adds up.
struct FramePacing {
    int maxFps = 0;        // 0: a frame is never held back
    bool started = false;  // a schedule is running
    uint32_t start = 0;    // the tick its count starts from
    int framesDue = 0;     // frames since start, fewer than maxFps
};

// Called before each frame is drawn: sleeps until the frame is due, so that frames come no
// faster than maxFps a second. The first frame, and a frame that comes a whole frame's time
// or more after it was due (the program was held up: a box, a minimised window, slow
// frames), start a new schedule instead of being followed by a burst. A pending quit signal
// ends the wait.
void waitForFrameDue(FramePacing& pacing);
