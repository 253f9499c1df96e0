// window.cpp -- opening and closing the window with its rendering context and display mode
#include <cstdio>

#include <string>

#include "frame/frame.h"
#include "messages/messages.h"
#include "platform.h"
#include "shell/shell.h"
#include "shell_internal.h"

ShellState shellState;

constexpr int depthBits = 16;

static void reportTearDownFailure(Message failure)
{
    platformMessageBox(messageText(failure), messageText(Message::oglErrorCaption), iconError,
                       false, false);
}

// Tears down what exists, then reports the step that failed: in full screen the user's
// display mode is back before the message appears.
static bool failOpen(const std::string& text)
{
    closeRenderWindow();
    platformMessageBox(text.c_str(), messageText(Message::errorCaption), iconError, false, false);
    return false;
}

static bool failOpen(Message failure)
{
    return failOpen(messageText(failure));
}

// Every frame needs the sample store: without it the window would only ever show the clear.
static bool failSampleStore()
{
    size_t megabytes = (sampleStoreBytes(renderer.traceCapacity) + (1 << 20) - 1) >> 20;
    return failOpen(messageWith(Message::noSampleStore, {std::to_string(megabytes)}));
}

// The full-screen question. True to go on in a window (fullscreen is then false); false when
// the user declined. A question that cannot be shown goes on in a window, its default.
static bool continueInWindow()
{
    MessageBoxAnswer answer =
        platformMessageBox(messageText(Message::windowedQuestion),
                           messageText(Message::questionCaption), iconWarning, true, false);
    if (answer == answerNo) {
        shellState.windowedDeclined = true;
        return false;
    }
    shellState.fullscreen = false;
    return true;
}

// Display mode, cursor, context, device context and window, each released if it exists;
// the window class stays registered.
static void releaseWindowAndContext()
{
    if (shellState.displayModeSet) {
        platformRestoreDisplayMode();
        shellState.displayModeSet = false;
    }
    if (shellState.cursorHidden) {
        platformShowCursor(true);
        shellState.cursorHidden = false;
    }
    if (shellState.renderContext) {
        if (shellState.contextCurrent)
            endRenderingContext(renderer);
        if (!platformReleaseCurrent())
            reportTearDownFailure(Message::contextNotReleased);
        shellState.contextCurrent = false;
        if (!platformDeleteContext())
            reportTearDownFailure(Message::renderingContextNotReleased);
        shellState.renderContext = false;
    }
    if (shellState.deviceContext) {
        if (!platformReleaseDeviceContext())
            reportTearDownFailure(Message::deviceContextNotReleased);
        shellState.deviceContext = false;
    }
    if (shellState.mainWindow) {
        if (!platformDestroyWindow())
            reportTearDownFailure(Message::windowNotReleased);
        shellState.mainWindow = false;
    }
}

// The program goes on without it: frames are then held back by --max-fps alone, if at all.
static void askForVsync()
{
    if (platformSetSwapInterval(1) || shellState.vsyncRefusalTold)
        return;
    std::fprintf(stderr, "%s\n", messageText(Message::noSwapInterval));
    shellState.vsyncRefusalTold = true;
}

static int windowModeInForce()
{
    if (!shellState.fullscreen)
        return framedWindow;
    return shellState.fullscreenDesktop ? desktopWindow : fullscreenWindow;
}

// Window, device context, pixel format and a current rendering context, then the window is
// shown. False after tearing down and reporting.
static bool createWindowWithContext(const char* caption, int width, int height, int colourBits)
{
    if (shellState.fullscreen) {
        platformShowCursor(false);
        shellState.cursorHidden = true;
    }
    // The platform sizes the window by its client area, which must be width x height.
    if (!platformCreateWindow(caption, width, height, windowModeInForce())) {
        closeRenderWindow();
        return false;
    }
    shellState.mainWindow = true;

    if (!platformGetDeviceContext())
        return failOpen(Message::deviceContextNotMade);
    shellState.deviceContext = true;

    if (!platformChoosePixelFormat(colourBits, depthBits))
        return failOpen(Message::noPixelFormat);
    if (!platformSetPixelFormat())
        return failOpen(Message::pixelFormatNotSet);

    if (!platformCreateContext())
        return failOpen(Message::renderingContextNotMade);
    shellState.renderContext = true;
    if (!platformMakeCurrent())
        return failOpen(Message::renderingContextNotCurrent);
    shellState.contextCurrent = true;
    if (shellState.vsyncWanted)
        askForVsync();

    platformShowWindow();
    return true;
}

bool openRenderWindow(const char* caption, int width, int height, int colourBits,
                      bool fullscreenMode)
{
    shellState.windowedDeclined = false;
    windowState.width = width;
    windowState.height = height;
    shellState.fullscreen = fullscreenMode;
    keepDriverThreadsWithinLimit();

    if (!platformRegisterClass()) {
        platformMessageBox(messageText(Message::classNotRegistered),
                           messageText(Message::winErrorCaption), iconError, false, false);
        return false;
    }
    shellState.classRegistered = true;

    // Over the desktop nothing is switched, so nothing can be refused: the window takes the
    // display's size at its current mode (or, where that cannot be read, the one asked for,
    // and the window system's size event tells the real one).
    const bool overDesktop = shellState.fullscreen && shellState.fullscreenDesktop;
    if (overDesktop && platformDesktopSize(width, height)) {
        windowState.width = width;
        windowState.height = height;
    }

    if (shellState.fullscreen && !overDesktop) {
        if (platformChangeDisplayMode(width, height, colourBits))
            shellState.displayModeSet = true;
        else if (!continueInWindow())
            return false;
    }

    if (!createWindowWithContext(caption, width, height, colourBits))
        return false;

    // Some systems accept the mode request and still leave the display as it was; that only
    // shows once the full-screen window is up. It counts as a refusal: back to the desktop
    // first, then the same question.
    if (shellState.fullscreen && !overDesktop && !platformFullscreenHonoured(width, height)) {
        releaseWindowAndContext();
        shellState.fullscreen = false;
        if (!continueInWindow())
            return false;
        if (!createWindowWithContext(caption, width, height, colourBits))
            return false;
    }

    // A missing help picture is reported by its loader, and the program goes on.
    if (!setUpRenderingContext(renderer, windowState, width, height))
        return failSampleStore();
    return true;
}

void closeRenderWindow()
{
    releaseWindowAndContext();
    if (shellState.classRegistered) {
        if (!platformUnregisterClass())
            reportTearDownFailure(Message::classNotUnregistered);
        shellState.classRegistered = false;
    }
}
