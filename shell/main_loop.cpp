// main_loop.cpp -- program start, the message loop that draws a frame whenever the queue is
// empty, the F8 switch between window and full screen, and the end
#include <cstdio>
#include <cstdlib>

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

int samplingThreadsWanted()
{
    const int all = hardwareThreadCount();
    const char* wanted = std::getenv(threadsVariable);
    int count = all;
    if (wanted != nullptr && !parseThreadCount(wanted, count)) {
        std::fprintf(stderr, "Vexlar: %s=\"%s\" ignored (%s); sampling on %d threads\n",
                     threadsVariable, wanted, threadCountRule, all);
        count = all;
    }
    return count;
}

// The sampling threads live as long as the program; without them it samples on one.
static void startThreads(int fromOption)
{
    int count = fromOption > 0 ? fromOption : samplingThreadsWanted();
    if (!startSamplingThreads(count))
        std::fprintf(stderr, "Vexlar: %d sampling threads could not be started; sampling on one\n",
                     count);
}

static int finish(int status)
{
    stopSamplingThreads();
    return status;
}

int runProgram(const ProgramOptions& options)
{
    if (!platformHasDisplay()) {
        std::fprintf(stderr, "Vexlar: no display found (is DISPLAY set to a running X server?); "
                             "this program needs a graphical desktop\n");
        return exitNoDisplay;
    }

    startThreads(options.threads);
    vsyncWanted = options.vsync;
    vsyncRefusalTold = false;
    FramePacing pacing;
    pacing.maxFps = options.maxFps;
    fullscreen = false;
    if (!openStartWindow())
        return finish(openFailureStatus());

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
                waitForFrameDue(pacing);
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
                return finish(openFailureStatus());  // everything is already torn down
        }
        settleKeyReleases();

        if (ending)
            break;
    }

    closeRenderWindow();
    return finish(exitCode);
}
