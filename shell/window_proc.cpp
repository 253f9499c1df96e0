// window_proc.cpp -- the window procedure: window-system events into key flags, activity,
// the quit request and the display mapping
#include "platform.h"
#include "shell/shell.h"
#include "shell_internal.h"

constexpr int quitExitCode = 0;

static bool isKeyCode(int key)
{
    return key >= 0 && key < 256;
}

void windowProc(const PlatformEvent& event)
{
    switch (event.kind) {
    case eventSize:
        // A minimised window reports 0 x 0; the mapping makes the height 1.
        applyDisplayMapping(renderer, windowState, event.width, event.height);
        break;
    case eventMinimised:
        shellState.appActive = false;
        break;
    case eventRestored:
        shellState.appActive = true;
        break;
    case eventClose:
        // The window stays; the main loop ends on the quit message and tears it down.
        platformPostQuit(quitExitCode);
        break;
    case eventKeyDown:
        if (isKeyCode(event.key)) {
            windowState.keyDown[event.key] = true;
            shellState.pressUnseen[event.key] = true;
            shellState.releaseWaiting[event.key] = false;
        }
        break;
    case eventKeyUp:
        if (isKeyCode(event.key)) {
            if (shellState.pressUnseen[event.key])
                shellState.releaseWaiting[event.key] = true;
            else
                windowState.keyDown[event.key] = false;
        }
        break;
    case eventSystemKey:
    case eventQuit:
    case eventOther:
        // Left to the system: Alt combinations and F10 never become commands.
        break;
    }
}

void settleKeyReleases()
{
    for (int key = 0; key < 256; key++) {
        if (shellState.releaseWaiting[key])
            windowState.keyDown[key] = false;
        shellState.releaseWaiting[key] = false;
        shellState.pressUnseen[key] = false;
    }
}
