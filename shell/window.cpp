// window.cpp -- opening and closing the window with its rendering context and display mode
#include <cstdio>

#include "frame/frame.h"
#include "shell/platform.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"

bool fullscreen = false;

bool classRegistered = false;
bool displayModeSet = false;
bool cursorHidden = false;
bool mainWindow = false;
bool deviceContext = false;
bool renderContext = false;
bool contextCurrent = false;
bool windowedDeclined = false;
bool vsyncWanted = false;
bool vsyncRefusalTold = false;

constexpr int depthBits = 16;

// The messages keep their spelling letter for letter, slips included ("konnnte",
// "Regsitrierung"): they are the texts this family of programs has always shown.
constexpr const char* errorCaption = "Vexlar: Error";
constexpr const char* oglErrorCaption = "Vexlar: OGL Error";
constexpr const char* winErrorCaption = "Vexlar: Win Error";
constexpr const char* questionCaption = "Vexlar: OpenGL";
constexpr const char* windowedQuestion =
    "Vollbild Modus wird nicht unterstützt. Weiter im Fenster ?";

static void reportTearDownFailure(const char* text)
{
    platformMessageBox(text, oglErrorCaption, iconError, false, false);
}

// Tears down what exists, then reports the step that failed: in full screen the user's
// display mode is back before the message appears.
static bool failOpen(const char* text)
{
    closeRenderWindow();
    platformMessageBox(text, errorCaption, iconError, false, false);
    return false;
}

// The full-screen question. True to go on in a window (fullscreen is then false); false when
// the user declined. A question that cannot be shown goes on in a window, its default.
static bool continueInWindow()
{
    MessageBoxAnswer answer = platformMessageBox(windowedQuestion, questionCaption, iconWarning,
                                                 true, false);
    if (answer == answerNo) {
        windowedDeclined = true;
        return false;
    }
    fullscreen = false;
    return true;
}

// Display mode, cursor, context, device context and window, each released if it exists;
// the window class stays registered.
static void releaseWindowAndContext()
{
    if (displayModeSet) {
        platformRestoreDisplayMode();
        displayModeSet = false;
    }
    if (cursorHidden) {
        platformShowCursor(true);
        cursorHidden = false;
    }
    if (renderContext) {
        if (contextCurrent)
            endRenderingContext();
        if (!platformReleaseCurrent())
            reportTearDownFailure("DC/RC konnte nicht freigegeben werden");
        contextCurrent = false;
        if (!platformDeleteContext())
            reportTearDownFailure("Rendering Context konnte nicht freigegeben werden");
        renderContext = false;
    }
    if (deviceContext) {
        if (!platformReleaseDeviceContext())
            reportTearDownFailure("Device Context konnte nicht freigegeben werden");
        deviceContext = false;
    }
    if (mainWindow) {
        if (!platformDestroyWindow())
            reportTearDownFailure("HWND konnte nicht freigegeben werden");
        mainWindow = false;
    }
}

// The program goes on without it: frames are then held back by --max-fps alone, if at all.
static void askForVsync()
{
    if (platformSetSwapInterval(1) || vsyncRefusalTold)
        return;
    std::fprintf(stderr, "Vexlar: --vsync: the OpenGL driver offers no swap interval here; "
                         "frames are not kept in step with the display\n");
    vsyncRefusalTold = true;
}

// Window, device context, pixel format and a current rendering context, then the window is
// shown. False after tearing down and reporting.
static bool createWindowWithContext(const char* caption, int width, int height, int colourBits)
{
    if (fullscreen) {
        platformShowCursor(false);
        cursorHidden = true;
    }
    // The platform sizes the window by its client area, which must be width x height.
    if (!platformCreateWindow(caption, width, height, fullscreen)) {
        closeRenderWindow();
        return false;
    }
    mainWindow = true;

    if (!platformGetDeviceContext())
        return failOpen("OpenGL Device Context konnte nicht erzeugt werden");
    deviceContext = true;

    if (!platformChoosePixelFormat(colourBits, depthBits))
        return failOpen("Es wurde kein passendes Pixelformat gefunden");
    if (!platformSetPixelFormat())
        return failOpen("Pixelformat konnnte nicht gesetzt werden");

    if (!platformCreateContext())
        return failOpen("Es konnte kein OpenGL Rendering Context erzeugt werden");
    renderContext = true;
    if (!platformMakeCurrent())
        return failOpen("OpenGl Rendering Context konnte nicht aktiviert werden");
    contextCurrent = true;
    if (vsyncWanted)
        askForVsync();

    platformShowWindow();
    return true;
}

bool openRenderWindow(const char* caption, int width, int height, int colourBits,
                      bool fullscreenMode)
{
    windowedDeclined = false;
    windowWidth = width;
    windowHeight = height;
    fullscreen = fullscreenMode;

    if (!platformRegisterClass()) {
        platformMessageBox("Fensterklasse konnte nicht registriert werden", winErrorCaption,
                           iconError, false, false);
        return false;
    }
    classRegistered = true;

    if (fullscreen) {
        if (platformChangeDisplayMode(width, height, colourBits))
            displayModeSet = true;
        else if (!continueInWindow())
            return false;
    }

    if (!createWindowWithContext(caption, width, height, colourBits))
        return false;

    // Some systems accept the mode request and still leave the display as it was; that only
    // shows once the full-screen window is up. It counts as a refusal: back to the desktop
    // first, then the same question.
    if (fullscreen && !platformFullscreenHonoured(width, height)) {
        releaseWindowAndContext();
        fullscreen = false;
        if (!continueInWindow())
            return false;
        if (!createWindowWithContext(caption, width, height, colourBits))
            return false;
    }

    // A missing help picture is reported by its loader, and the program goes on.
    setUpRenderingContext(width, height);
    return true;
}

void closeRenderWindow()
{
    releaseWindowAndContext();
    if (classRegistered) {
        if (!platformUnregisterClass())
            reportTearDownFailure(
                "Regsitrierung der Fensterklasse konnte nicht rückgängig gemacht werden");
        classRegistered = false;
    }
}
