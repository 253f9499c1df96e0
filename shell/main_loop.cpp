// main_loop.cpp -- program start, the message loop that draws a frame whenever the queue is
// empty, the F8 switch between window and full screen, and the end
#include <cstdio>

#include "frame/frame.h"
#include "shell/platform.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

// A declined full-screen question is the user's choice, not a failure.
static int openFailureStatus()
{
    return windowedDeclined ? 0 : exitOpenFailed;
}

static bool openStartWindow()
{
    return openRenderWindow(windowCaption, startWidth, startHeight, startColourBits, fullscreen);
}

int runProgram()
{
    if (!platformHasDisplay()) {
        std::fprintf(stderr, "Vexlar: no display found (is DISPLAY set to a running X server?); "
                             "this program needs a graphical desktop\n");
        return exitNoDisplay;
    }

    fullscreen = false;
    if (!openStartWindow())
        return openFailureStatus();

    int exitCode = 0;
    bool ending = false;
    for (;;) {
        // Every waiting event is handled before another frame is drawn.
        PlatformEvent event;
        if (platformPollEvent(event)) {
            if (event.kind == eventQuit) {
                exitCode = event.code;
                break;
            }
            windowProc(event);
            continue;
        }

        if (appActive) {
            if (keyDown[vkEscape]) {
                ending = true;
            } else {
                frameStep();
                platformSwapBuffers();
            }
        }

        // Acted on even while minimised; the switch comes before an Escape of the same pass.
        if (keyDown[vkF8]) {
            keyDown[vkF8] = false;
            closeRenderWindow();
            fullscreen = !fullscreen;
            if (!openStartWindow())
                return openFailureStatus();  // everything is already torn down
        }
        settleKeyReleases();

        if (ending)
            break;
    }

    closeRenderWindow();
    return exitCode;
}
