// main_loop.cpp -- program start, the message loop that draws a frame whenever the queue is
// empty, the F8 switch between window and full screen, and the end
#include <cstdio>
#include <cstdlib>

#include "frame/frame.h"
#include "platform.h"
#include "quit_signals.h"
#include "shell/shell.h"
#include "shell_internal.h"

// What the platform calls back: the quit watch, and the icon of the windows.
static const PlatformHooks platformHooks = {quitSignalPending, takeQuitSignal, drawProgramIcon};

// A declined full-screen question is the user's choice, not a failure.
static int openFailureStatus()
{
    return shellState.windowedDeclined ? 0 : exitOpenFailed;
}

// While the window is minimised the loop sleeps in the event wait; a quit signal is looked
// for between two waits, well within the second the quit watch gives the loop to notice it.
constexpr int idleWaitMs = 100;

// Every waiting event is taken before another frame is drawn. A pass that will draw nothing
// (the window minimised, no F8 to act on) waits for the next event instead of spinning.
static bool takeEvent(PlatformEvent& event)
{
    if (shellState.appActive || windowState.keyDown[vkF8])
        return platformPollEvent(event);
    return platformWaitEvent(event, idleWaitMs);
}

static bool openStartWindow()
{
    return openRenderWindow(windowCaption, startWidth, startHeight, startColourBits,
                            shellState.fullscreen);
}

int samplingThreadsWanted()
{
    const int all = hardwareThreadCount();
    const char* wanted = std::getenv(threadsVariable);
    int count = all;
    if (wanted != nullptr && !parseThreadCount(wanted, count)) {
        std::fprintf(stderr, "Vexlar: %s=\"%s\" ignored (%s); sampling on %d %s\n",
                     threadsVariable, wanted, threadCountRule, all,
                     all == 1 ? "thread" : "threads");
        count = all;
    }
    return count;
}

void requestDrawingPathOfEnvironment()
{
    const char* wanted = std::getenv(drawVariable);
    DrawingPath path = meshPath;
    if (wanted == nullptr) {
        requestAutomaticDrawingPath(renderer);
    } else if (parseDrawingPath(wanted, path)) {
        requestDrawingPath(renderer, path);
    } else {
        std::fprintf(stderr, "Vexlar: %s=\"%s\" ignored (%s); drawing by the path that suits "
                             "the renderer\n",
                     drawVariable, wanted, drawingPathRule);
        requestAutomaticDrawingPath(renderer);
    }
}

// --draw wins over VEXLAR_DRAW, which is then not read.
static void startDrawingPath(const ProgramOptions& options)
{
    if (options.drawGiven)
        requestDrawingPath(renderer, options.draw);
    else
        requestDrawingPathOfEnvironment();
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

int runProgram(const FrameHooks& hooks, const ProgramOptions& options)
{
    renderer.hooks = hooks;
    renderer.scene = &scene;
    renderer.sampler = &sampler;
    platformSetHooks(platformHooks);
    if (!platformHasDisplay()) {
        std::fprintf(stderr, "Vexlar: no display found (is DISPLAY set to a running X server?); "
                             "this program needs a graphical desktop\n");
        return exitNoDisplay;
    }

    startThreads(options.threads);
    startDrawingPath(options);
    // Before the first window, whose set-up sizes the store for it.
    if (options.traceSize.width > 0)
        selectTraceSize(renderer.settings, options.traceSize);
    shellState.vsyncWanted = options.vsync;
    shellState.fullscreenDesktop = options.fullscreenDesktop;
    shellState.vsyncRefusalTold = false;
    FramePacing pacing;
    pacing.maxFps = options.maxFps;
    shellState.fullscreen = false;
    if (!openStartWindow())
        return finish(openFailureStatus());

    int exitCode = 0;
    bool ending = false;
    for (;;) {
        PlatformEvent event;
        if (takeEvent(event)) {
            if (event.kind == eventQuit) {
                exitCode = event.code;
                break;
            }
            windowProc(event);
            continue;
        }

        if (shellState.appActive) {
            if (windowState.keyDown[vkEscape]) {
                ending = true;
            } else {
                waitForFrameDue(pacing);
                frameStep(renderer, windowState);
                platformSwapBuffers();
            }
        }

        // Acted on even while minimised; the switch comes before an Escape of the same pass.
        if (windowState.keyDown[vkF8]) {
            windowState.keyDown[vkF8] = false;
            closeRenderWindow();
            shellState.fullscreen = !shellState.fullscreen;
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
