// shell_internal.h -- state and procedures the shell's own files share with each other and
// with its tests; nothing outside shell/ and tests/ includes this
#pragma once

#include <string>

#include "platform.h"

// The shell's own state over the whole run, across window re-creation.
struct ShellState {
    // False while the window is minimised: written by the window procedure.
    bool appActive = true;
    // The display mode asked for: written by the window's open (a refused mode goes back to a
    // window) and by the main loop (F8).
    bool fullscreen = false;
    // --fullscreen desktop: full screen covers the display at its current mode, which nothing
    // changes; else it switches the display to the window's size. Set by runProgram.
    bool fullscreenDesktop = false;

    // What exists of the open window, written by the window's open and close; each is
    // forgotten once its release has been attempted.
    bool classRegistered = false;
    bool displayModeSet = false;   // a full-screen display mode was requested and not yet restored
    bool cursorHidden = false;
    bool mainWindow = false;
    bool deviceContext = false;
    bool renderContext = false;
    bool contextCurrent = false;   // OpenGL calls reach a context only while this holds

    // True after an openRenderWindow that ended because the user declined to go on in a
    // window, which is no failure; false after every other open.
    bool windowedDeclined = false;

    // --vsync: set by runProgram; each new rendering context then asks for a swap interval of
    // 1, and the first refusal of a run is told in one line on stderr (by the window's open).
    bool vsyncWanted = false;
    bool vsyncRefusalTold = false;

    // A key pressed and released between two passes of the main loop would be gone before any
    // pass saw it: its release waits for the end of the next pass. Written by the window
    // procedure, settled by settleKeyReleases.
    bool pressUnseen[256] = {};
    bool releaseWaiting[256] = {};
};

// The process's shell state: written by the window procedure, the window's open and close
// and the main loop; read by the shell's services (whether a window is open). The tests make
// it fresh for each case.
extern ShellState shellState;

// Exit status when the window could not be opened, or when there is no display at all.
constexpr int exitOpenFailed = 1;
constexpr int exitNoDisplay = 1;
// Exit status when the connection to the display is lost (the X server ended, say).
constexpr int exitDisplayLost = 1;

// llvmpipe, the software OpenGL driver, starts its rasteriser threads with each context and,
// where one cannot be made (a limit of the user's processes, RLIMIT_NPROC), waits for it for
// ever in the first swap. Called before each window and context is made: where that many
// threads cannot be had, the driver is told to rasterise on the calling thread
// (LP_NUM_THREADS=0). A value the user set is left as it is.
constexpr const char* driverThreadsVariable = "LP_NUM_THREADS";
void keepDriverThreadsWithinLimit();
// On the image path llvmpipe rasterises one textured quad a frame, for which waking its
// threads (one per processor) costs more than they save: 0.85 against 2.0 ms a frame at
// 640 x 480, 6.3 against 7.4 ms at 1920 x 1080, with a third of the processor time
// (present_floor under Xvfb). So unless the mesh path is asked for, whose many quads the
// threads do pay for, or the user has set LP_NUM_THREADS, the driver is told 0 before the
// first window and context are made (other drivers do not read it).
void chooseDriverThreadsForPath(bool meshPathAsked);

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
