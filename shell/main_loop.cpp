// main_loop.cpp -- program start, the message loop that draws a frame whenever the queue is
// empty, the F8 switch between window and full screen, and the end
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "messages/messages.h"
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
    return openRenderWindow(messageText(Message::windowCaption), startWidth, startHeight,
                            startColourBits, shellState.fullscreen);
}

int samplingThreadsWanted()
{
    const int all = hardwareThreadCount();
    const char* wanted = std::getenv(threadsVariable);
    int count = all;
    if (wanted != nullptr && !parseThreadCount(wanted, count)) {
        const Message threads = all == 1 ? Message::oneThread : Message::manyThreads;
        std::fprintf(stderr, "%s\n",
                     messageWith(Message::threadsVariableIgnored,
                                 {threadsVariable, wanted, messageText(Message::threadCountRule),
                                  std::to_string(all), messageText(threads)})
                         .c_str());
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
        std::fprintf(stderr, "%s\n",
                     messageWith(Message::drawVariableIgnored,
                                 {drawVariable, wanted, messageText(Message::drawingPathRule)})
                         .c_str());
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
        std::fprintf(stderr, "%s\n",
                     messageWith(Message::threadsNotStarted, {std::to_string(count)}).c_str());
}

bool pipelineWanted()
{
    const char* wanted = std::getenv(pipelineVariable);
    if (wanted == nullptr || std::strcmp(wanted, "1") == 0)
        return true;
    if (std::strcmp(wanted, "0") == 0)
        return false;
    std::fprintf(stderr, "%s\n",
                 messageWith(Message::pipelineVariableIgnored, {pipelineVariable, wanted}).c_str());
    return true;
}

// --no-pipeline wins over VEXLAR_PIPELINE, which is then not read. Without the frame thread the
// frames run one after the other.
static void startPipeline(const ProgramOptions& options)
{
    if (options.noPipeline || !pipelineWanted())
        return;
    if (!startFramePipeline(renderer))
        std::fprintf(stderr, "%s\n", messageText(Message::frameThreadNotStarted));
}

static int finish(int status)
{
    stopFramePipeline(renderer);
    stopSamplingThreads();
    return status;
}

// What the programs need before a window: the renderer's hooks and records, the platform's
// hooks, a display. False, with one line on stderr, without a display.
static bool prepareProgram(const FrameHooks& hooks)
{
    renderer.hooks = hooks;
    renderer.scene = &scene;
    renderer.sampler = &sampler;
    platformSetHooks(platformHooks);
    if (!platformHasDisplay()) {
        std::fprintf(stderr, "%s\n", messageText(Message::noDisplay));
        return false;
    }
    return true;
}

// The options' part of the start: threads, drawing path (and the driver's threads for it), trace
// size, pipeline, swap interval.
static void applyProgramOptions(const ProgramOptions& options)
{
    startThreads(options.threads);
    startDrawingPath(options);
    chooseDriverThreadsForPath(!renderer.automaticPath && renderer.requestedPath == meshPath);
    // Before the first window, whose set-up sizes the store for it.
    if (options.traceSize.width > 0)
        selectTraceSize(renderer.settings, options.traceSize);
    startPipeline(options);
    setSamplingThreadsPaced(options.maxFps > 0 || options.vsync);
    shellState.vsyncWanted = options.vsync;
    shellState.fullscreenDesktop = options.fullscreenDesktop;
    shellState.vsyncRefusalTold = false;
}

// One frame when it is due, swapped; with the frames in a pipeline the next is sampled during
// the swap, and done when this returns.
static void drawDueFrame(FramePacing& pacing)
{
    waitForFrameDue(pacing);
    frameStep(renderer, windowState);
    platformSwapBuffers();
    awaitFrameAhead(renderer);
}

// F8: the window and its context closed and opened again in the other display mode. False when
// the new one could not be opened (everything is then torn down).
static bool switchDisplayMode()
{
    windowState.keyDown[vkF8] = false;
    closeRenderWindow();
    shellState.fullscreen = !shellState.fullscreen;
    return openStartWindow();
}

// How one pass of the loop ends.
enum class PassEnd { goOn, quit, failedReopen };

// A pass with the event queue empty: a frame unless minimised or ending, then F8 (acted on
// even while minimised; the switch comes before an Escape of the same pass).
static PassEnd idlePass(FramePacing& pacing)
{
    bool ending = false;
    if (shellState.appActive) {
        if (windowState.keyDown[vkEscape])
            ending = true;
        else
            drawDueFrame(pacing);
    } else {
        // A frame sampled before the window was minimised is not shown after it.
        forgetFrameAhead(renderer);
    }
    if (windowState.keyDown[vkF8] && !switchDisplayMode())
        return PassEnd::failedReopen;
    settleKeyReleases();
    return ending ? PassEnd::quit : PassEnd::goOn;
}

// The message loop: every waiting event first, then a pass. The exit status of the quit
// event, or 0 for Escape; failedReopen when F8's new window could not be opened.
static PassEnd runLoop(int maxFps, int& exitCode)
{
    FramePacing pacing;
    pacing.maxFps = maxFps;
    for (;;) {
        PlatformEvent event;
        if (takeEvent(event)) {
            if (event.kind == eventQuit) {
                exitCode = event.code;
                return PassEnd::quit;
            }
            windowProc(event);
            continue;
        }
        const PassEnd end = idlePass(pacing);
        if (end != PassEnd::goOn)
            return end;
    }
}

int runProgram(const FrameHooks& hooks, const ProgramOptions& options)
{
    if (!prepareProgram(hooks))
        return exitNoDisplay;
    applyProgramOptions(options);
    shellState.fullscreen = false;
    if (!openStartWindow())
        return finish(openFailureStatus());
    int exitCode = 0;
    if (runLoop(options.maxFps, exitCode) == PassEnd::failedReopen)
        return finish(openFailureStatus());  // everything is already torn down
    closeRenderWindow();
    return finish(exitCode);
}
