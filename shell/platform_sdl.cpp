// platform_sdl.cpp -- the platform layer of the programs: SDL2 windows, GLX contexts through
// SDL, SDL's event queue and message boxes
//
// How each role of platform.h is played here, and where it can fail:
//
// | role                  | SDL2                                              | fails when                        |
// |-----------------------|---------------------------------------------------|-----------------------------------|
// | has display           | SDL's x11 driver started, and kept started        | no X server takes the connection  |
// | register class        | SDL_InitSubSystem(VIDEO); unregister: QuitSubSystem| no video driver starts           |
// | change display mode   | an exact width x height mode of >= 24 bpp is kept  | the display lists no such mode   |
// |                       | for the window; SDL switches when it is shown     |                                   |
// | fullscreen honoured   | current display mode and drawable both w x h      | the display did not follow        |
// | desktop size          | SDL_GetDesktopDisplayMode of the first display    | no display mode to read           |
// | create window         | full screen over the desktop:                     |                                   |
// |                       | SDL_WINDOW_FULLSCREEN_DESKTOP, no mode change     |                                   |
// | create window         | SDL_CreateWindow, hidden, at (0, 0), no visual yet | SDL cannot make a window          |
// | device context        | SDL_GetWindowWMInfo: the native X handles         | no native handles                 |
// | choose pixel format   | SDL_GL_SetAttribute for the request, then a hidden | no GL library, no matching visual |
// |                       | OpenGL window, for which X picks a matching visual |                                   |
// | set pixel format      | that OpenGL window takes the plain one's place    | its native handles are missing    |
// | create context        | SDL_GL_CreateContext                              | no context for that format        |
// | make current          | SDL_GL_MakeCurrent, SDL_GL_SetSwapInterval(0)     | the context cannot be bound       |
// | swap interval         | SDL_GL_SetSwapInterval                            | the driver has no such interval   |
// | events                | SDL_PollEvent, or SDL_WaitEventTimeout to wait;   | never                             |
// |                       | keys mapped to virtual-key codes; a quit signal   |                                   |
// |                       | comes as a close request                          |                                   |
// | message box           | SDL_ShowMessageBox, else one line on stderr       | no display to show it on          |
// | display lost          | Xlib's I/O-error handler: one line, status 1      | (ends the program)                |
//
// X11 fixes a window's visual, which is its pixel format, when the window is made; so the
// window of the create step is a plain one, and the pixel-format steps replace it with an
// OpenGL window made for the requested format. The shell's order of steps and each step's
// failure stay as they are. Failures also print SDL's reason on stderr.
//
// SIGINT, SIGTERM and SIGHUP are the shell's (quit_signals.h), not SDL's: SDL would only queue
// a quit event, which nothing reads while a message box is open. The shell hands over its
// quit watch, with the icon, as PlatformHooks.
//
// When the X server goes away, Xlib calls its I/O-error handler, which must not return: the
// program cannot go on, nor tear anything down on a display that is gone. Ours says so in one
// line and ends the process with exitDisplayLost, at once, without exit()'s handlers (the
// OpenGL driver's may wait for locks held by the call that failed). SDL shows a message box
// from a child process with a connection of its own: a child ends silently, and the program,
// seeing the box fail, looks at its own connection before it reports the box on stderr.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "messages/messages.h"
#include "platform.h"
#include "shell_internal.h"

namespace {

bool neverQuitting()
{
    return false;
}

// Until the shell hands over its own: no quit requests, no icon.
PlatformHooks shellHooks = {neverQuitting, neverQuitting, nullptr};

SDL_Window* window = nullptr;        // the shell's window: plain, then the OpenGL one
SDL_Window* formatWindow = nullptr;  // OpenGL window of the chosen format, until it is set
SDL_GLContext context = nullptr;
bool nativeHandlesHeld = false;

// What the shell asked the window to be, for the OpenGL window that replaces the first.
std::string createdCaption;
int clientWidth = 0;
int clientHeight = 0;
Uint32 modeFlags = 0;

bool fullscreenModeFound = false;
SDL_DisplayMode fullscreenMode = {};

bool quitPosted = false;
int quitCode = 0;

constexpr int firstDisplay = 0;
constexpr int minimumModeBits = 24;         // X11 lists its 32-bit pixels as 24 bpp
constexpr Uint32 honourWaitMs = 1000;       // how long a new full-screen size may take
constexpr int iconSize = 32;

void reportSdlFailure(const char* call)
{
    std::fprintf(stderr, "%s\n", messageWith(Message::callFailed, {call, SDL_GetError()}).c_str());
}

void setIcon(SDL_Window* target)
{
    static unsigned char pixels[iconSize * iconSize * 4];
    static bool drawn = false;
    if (shellHooks.drawIcon == nullptr)
        return;
    if (!drawn) {
        shellHooks.drawIcon(iconSize, pixels);
        drawn = true;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, iconSize, iconSize, 32,
                                                           iconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr)
        return;  // a window without its icon still works
    SDL_SetWindowIcon(target, icon);
    SDL_FreeSurface(icon);
}

SDL_Window* makeWindow(Uint32 extraFlags)
{
    SDL_Window* made = SDL_CreateWindow(createdCaption.c_str(), 0, 0, clientWidth, clientHeight,
                                        SDL_WINDOW_HIDDEN | modeFlags | extraFlags);
    if (made == nullptr)
        return nullptr;
    setIcon(made);
    if ((modeFlags & SDL_WINDOW_FULLSCREEN) && fullscreenModeFound)
        SDL_SetWindowDisplayMode(made, &fullscreenMode);
    return made;
}

bool fetchNativeHandles(SDL_Window* target)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(target, &info) != SDL_TRUE) {
        reportSdlFailure("SDL_GetWindowWMInfo");
        return false;
    }
    return true;
}

bool isOurWindow(Uint32 windowId)
{
    return window != nullptr && SDL_GetWindowID(window) == windowId;
}

// The virtual-key code of an SDL key, or -1 for keys the program has no code for.
int virtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + int(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + int(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return vkF1 + int(key - SDLK_F1);
    switch (key) {
    case SDLK_ESCAPE: return vkEscape;
    case SDLK_LEFT: return vkLeft;
    case SDLK_UP: return vkUp;
    case SDLK_RIGHT: return vkRight;
    case SDLK_DOWN: return vkDown;
    case SDLK_RETURN: return 0x0D;
    case SDLK_SPACE: return 0x20;
    case SDLK_TAB: return 0x09;
    case SDLK_BACKSPACE: return 0x08;
    default: return -1;
    }
}

PlatformEvent translateKey(const SDL_KeyboardEvent& key, bool down)
{
    PlatformEvent event{eventOther, 0, 0, 0, 0};
    int code = virtualKeyOf(key.keysym.sym);
    if (code < 0)
        return event;
    event.key = code;
    if ((key.keysym.mod & KMOD_ALT) || code == vkF10)
        event.kind = eventSystemKey;
    else
        event.kind = down ? eventKeyDown : eventKeyUp;
    return event;
}

PlatformEvent translateWindowEvent(const SDL_WindowEvent& change)
{
    PlatformEvent event{eventOther, 0, 0, 0, 0};
    if (!isOurWindow(change.windowID))
        return event;
    switch (change.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        event.kind = eventSize;
        event.width = change.data1;
        event.height = change.data2;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        event.kind = eventMinimised;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        event.kind = eventRestored;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        event.kind = eventClose;
        break;
    default:
        break;
    }
    return event;
}

PlatformEvent translate(const SDL_Event& sdlEvent)
{
    switch (sdlEvent.type) {
    case SDL_KEYDOWN: return translateKey(sdlEvent.key, true);
    case SDL_KEYUP: return translateKey(sdlEvent.key, false);
    case SDL_WINDOWEVENT: return translateWindowEvent(sdlEvent.window);
    case SDL_QUIT: return PlatformEvent{eventClose, 0, 0, 0, 0};
    default: return PlatformEvent{eventOther, 0, 0, 0, 0};
    }
}

pid_t programProcess = 0;  // the program's own process, not a message box's child

int endOnLostDisplay(Display* display)
{
    if (getpid() == programProcess)
        std::fprintf(stderr, "%s\n",
                     messageWith(Message::displayLost, {DisplayString(display)}).c_str());
    _exit(exitDisplayLost);
}

// Every start of SDL's video goes through here. The programs need X11 (the handler above is
// Xlib's): where its driver cannot connect, SDL would go on with another, its invisible
// "offscreen" one here, whose windows have no native handles, and whose failure boxes SDL
// then shows on the X display through a connection of their own, which nobody answers. A
// driver the user names in SDL_VIDEODRIVER still wins over this.
int startVideo()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    programProcess = getpid();
    // A write to a connection whose server is gone must fail (EPIPE) and reach the handler
    // below, not end the process silently by SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(endOnLostDisplay);
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

bool isRealVideoDriver(const char* driver)
{
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0;
}

// One line on stderr for a box that cannot be shown.
void writeBoxToStderr(const char* caption, const char* text)
{
    std::string line = std::string(caption) + ": " + text;
    for (char& c : line) {
        if (c == '\n')
            c = ' ';
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

void platformSetHooks(const PlatformHooks& hooks)
{
    shellHooks = hooks;
}

bool platformHasDisplay()
{
    // Without any of these SDL would only probe in vain, and some probes print warnings.
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER"))
        return false;
    if (startVideo() != 0)
        return false;
    bool real = isRealVideoDriver(SDL_GetCurrentVideoDriver());
    // A display found stays connected for the program's life, so that every later start of
    // the video (the window class, each reopen) keeps the same driver and connection: an X
    // server resets when its last client leaves, refusing connections meanwhile, and one
    // started with -terminate ends then.
    if (!real)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

bool platformRegisterClass()
{
    // A full-screen window stays as it is when the About box or another window takes the
    // focus; SDL would minimise it, and drawing would stop until the user restored it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (startVideo() != 0) {
        reportSdlFailure("SDL_InitSubSystem");
        return false;
    }
    // Keys arrive as key events; text input would only add a second event per letter.
    SDL_StopTextInput();
    return true;
}

bool platformUnregisterClass()
{
    fullscreenModeFound = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

bool platformChangeDisplayMode(int width, int height, int)
{
    fullscreenModeFound = false;
    int count = SDL_GetNumDisplayModes(firstDisplay);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(firstDisplay, i, &mode) != 0)
            continue;
        if (mode.w == width && mode.h == height &&
            int(SDL_BITSPERPIXEL(mode.format)) >= minimumModeBits) {
            fullscreenMode = mode;
            fullscreenModeFound = true;
            return true;
        }
    }
    return false;
}

bool platformDesktopSize(int& width, int& height)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(firstDisplay, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
        return false;
    width = mode.w;
    height = mode.h;
    return true;
}

void platformRestoreDisplayMode()
{
    fullscreenModeFound = false;
    if (window != nullptr) {
        SDL_SetWindowFullscreen(window, 0);
        // Without a window manager the window would keep the screen's size.
        SDL_SetWindowSize(window, clientWidth, clientHeight);
    }
}

void platformShowCursor(bool visible)
{
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool platformCreateWindow(const char* caption, int width, int height, int fullscreenMode)
{
    createdCaption = caption;
    clientWidth = width;
    clientHeight = height;
    modeFlags = fullscreenMode == desktopWindow    ? SDL_WINDOW_FULLSCREEN_DESKTOP
                : fullscreenMode == fullscreenWindow ? SDL_WINDOW_FULLSCREEN
                                                     : SDL_WINDOW_RESIZABLE;
    window = makeWindow(0);
    if (window == nullptr) {
        reportSdlFailure("SDL_CreateWindow");
        return false;
    }
    return true;
}

bool platformDestroyWindow()
{
    if (formatWindow != nullptr) {
        SDL_DestroyWindow(formatWindow);
        formatWindow = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    return true;
}

bool platformGetDeviceContext()
{
    nativeHandlesHeld = window != nullptr && fetchNativeHandles(window);
    return nativeHandlesHeld;
}

bool platformReleaseDeviceContext()
{
    nativeHandlesHeld = false;
    return true;
}

namespace {

// X protocol errors while OpenGL is set up: a server that refuses indirect GLX answers the
// driver's first context with BadValue, which Xlib's default handler reports in six lines
// before it ends the process. Recorded here instead, the first becomes one line and the
// pixel-format step's failure.
XErrorEvent setupError = {};
bool setupErrorSeen = false;

int recordSetupError(Display*, XErrorEvent* error)
{
    if (!setupErrorSeen)
        setupError = *error;
    setupErrorSeen = true;
    return 0;
}

Display* displayOf(SDL_Window* target)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (target == nullptr || SDL_GetWindowWMInfo(target, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

bool chooseFormatWindow(int red, int green, int blue, int depthBits);

}  // namespace

bool platformChoosePixelFormat(int colourBits, int depthBits)
{
    // Windows counts a 24-bit RGB pixel in a 32-bit word as 32 colour bits; no alpha.
    int red, green, blue;
    if (colourBits == 32 || colourBits == 24) {
        red = green = blue = 8;
    } else if (colourBits == 16) {
        red = blue = 5;
        green = 6;
    } else if (colourBits == 15) {
        red = green = blue = 5;
    } else {
        std::fprintf(stderr, "%s\n",
                     messageWith(Message::noPixelFormatBits, {std::to_string(colourBits)}).c_str());
        return false;
    }
    Display* display = displayOf(window);
    setupErrorSeen = false;
    XErrorHandler previous = XSetErrorHandler(recordSetupError);
    bool chosen = chooseFormatWindow(red, green, blue, depthBits);
    if (display != nullptr)
        XSync(display, False);
    XSetErrorHandler(previous);
    if (chosen && setupErrorSeen) {
        char reason[160] = "";
        XGetErrorText(display, setupError.error_code, reason, sizeof reason);
        std::fprintf(stderr, "%s\n",
                     messageWith(Message::glxSetupRefused,
                                 {std::to_string(setupError.request_code),
                                  std::to_string(setupError.minor_code), reason})
                         .c_str());
        SDL_DestroyWindow(formatWindow);
        formatWindow = nullptr;
        return false;
    }
    return chosen;
}

namespace {

bool chooseFormatWindow(int red, int green, int blue, int depthBits)
{
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        reportSdlFailure("SDL_GL_LoadLibrary");
        return false;
    }
    // No version and no profile: SDL then asks GLX for a context of the old kind, which any
    // OpenGL from 1.1 gives and indirect GLX too; the drawing needs no more than 1.1, and
    // uses what a newer context offers where it finds it. (Asking for the compatibility
    // profile makes SDL ask for version 2.1 or later, refused by a driver below it.)
    SDL_GL_ResetAttributes();
    bool set = SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red) == 0 &&
               SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green) == 0 &&
               SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue) == 0 &&
               SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0) == 0 &&
               SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits) == 0 &&
               SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0) == 0 &&
               SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) == 0;
    if (!set) {
        reportSdlFailure("SDL_GL_SetAttribute");
        return false;
    }
    if (formatWindow != nullptr)
        SDL_DestroyWindow(formatWindow);
    formatWindow = makeWindow(SDL_WINDOW_OPENGL);
    // The OpenGL window holds the library itself from now on.
    SDL_GL_UnloadLibrary();
    if (formatWindow == nullptr) {
        reportSdlFailure("SDL_CreateWindow (OpenGL)");
        return false;
    }
    return true;
}

}  // namespace

bool platformSetPixelFormat()
{
    if (formatWindow == nullptr || !fetchNativeHandles(formatWindow))
        return false;
    if (window != nullptr)
        SDL_DestroyWindow(window);
    window = formatWindow;
    formatWindow = nullptr;
    return true;
}

bool platformCreateContext()
{
    context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        reportSdlFailure("SDL_GL_CreateContext");
        return false;
    }
    return true;
}

bool platformMakeCurrent()
{
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        reportSdlFailure("SDL_GL_MakeCurrent");
        return false;
    }
    // Frames run back to back; where the driver cannot change the interval, nothing waits.
    SDL_GL_SetSwapInterval(0);
    return true;
}

bool platformReleaseCurrent()
{
    if (SDL_GL_MakeCurrent(window, nullptr) != 0) {
        reportSdlFailure("SDL_GL_MakeCurrent (none)");
        return false;
    }
    return true;
}

bool platformDeleteContext()
{
    if (context != nullptr)
        SDL_GL_DeleteContext(context);
    context = nullptr;
    return true;
}

void platformShowWindow()
{
    if (window != nullptr)
        SDL_ShowWindow(window);
}

bool platformFullscreenHonoured(int width, int height)
{
    if (window == nullptr)
        return false;
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode current;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &current) != 0 ||
        current.w != width || current.h != height)
        return false;
    // The drawable follows the mode once the window system has resized the window.
    Uint32 start = SDL_GetTicks();
    for (;;) {
        int drawableWidth = 0, drawableHeight = 0;
        SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
        if (drawableWidth == width && drawableHeight == height)
            return true;
        // Quitting, the display is given back rather than waited for.
        if (SDL_GetTicks() - start > honourWaitMs || shellHooks.quitPending())
            return false;
        SDL_PumpEvents();
        SDL_Delay(10);
    }
}

void platformSwapBuffers()
{
    if (window != nullptr)
        SDL_GL_SwapWindow(window);
}

bool platformSetSwapInterval(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void platformSetTitle(const char* title)
{
    if (window != nullptr)
        SDL_SetWindowTitle(window, title);
}

uint32_t platformTicks()
{
    return SDL_GetTicks();
}

void platformSleep(uint32_t milliseconds)
{
    SDL_Delay(milliseconds);
}

bool platformPollEvent(PlatformEvent& event)
{
    if (shellHooks.takeQuit()) {
        event = PlatformEvent{eventClose, 0, 0, 0, 0};
        return true;
    }
    SDL_Event sdlEvent;
    if (SDL_PollEvent(&sdlEvent)) {
        event = translate(sdlEvent);
        return true;
    }
    // Like a posted quit message: taken once everything queued before it is handled.
    if (quitPosted) {
        quitPosted = false;
        event = PlatformEvent{eventQuit, 0, 0, 0, quitCode};
        return true;
    }
    return false;
}

bool platformWaitEvent(PlatformEvent& event, int timeoutMs)
{
    if (platformPollEvent(event))
        return true;
    SDL_Event sdlEvent;
    if (!SDL_WaitEventTimeout(&sdlEvent, timeoutMs))
        return false;
    event = translate(sdlEvent);
    return true;
}

void platformPostQuit(int code)
{
    quitPosted = true;
    quitCode = code;
}

namespace {

// SDL's own scheme for its boxes: background, text, button border, button background, the
// selected button's text.
constexpr SDL_MessageBoxColor boxColours[SDL_MESSAGEBOX_COLOR_MAX] = {
    {56, 54, 53}, {209, 207, 205}, {140, 135, 129}, {105, 102, 99}, {205, 202, 53},
};

// SDL's X11 boxes hand each colour's 0xRRGGBB to X as the pixel itself, right only where a
// pixel is 24-bit RGB: on a 16-bit display the same scheme comes out teal and yellow, on an
// 8-bit one in whatever colours the palette holds there. The default colour map's pixel for
// each colour, handed over in those bytes instead, gives the scheme's colours at any depth;
// a colour the map has no room for becomes black or white, whichever is nearer.
struct BoxColours {
    SDL_MessageBoxColorScheme scheme = {};
    bool ready = false;
};

BoxColours boxColoursFor(Display* display)
{
    BoxColours made;
    if (display == nullptr)
        return made;
    const int screen = DefaultScreen(display);
    for (int i = 0; i < SDL_MESSAGEBOX_COLOR_MAX; i++) {
        const SDL_MessageBoxColor& wanted = boxColours[i];
        XColor colour = {};
        colour.red = static_cast<unsigned short>(wanted.r * 257);
        colour.green = static_cast<unsigned short>(wanted.g * 257);
        colour.blue = static_cast<unsigned short>(wanted.b * 257);
        unsigned long pixel = 0;
        if (XAllocColor(display, DefaultColormap(display, screen), &colour) != 0)
            pixel = colour.pixel;
        else
            pixel = wanted.r + wanted.g + wanted.b >= 3 * 128 ? WhitePixel(display, screen)
                                                                : BlackPixel(display, screen);
        made.scheme.colors[i] = {static_cast<Uint8>(pixel >> 16), static_cast<Uint8>(pixel >> 8),
                                 static_cast<Uint8>(pixel)};
    }
    made.ready = true;
    return made;
}

}  // namespace

MessageBoxAnswer platformMessageBox(const char* text, const char* caption, MessageBoxIcon icon,
                                    bool yesNo, bool ownedByWindow)
{
    enum { buttonOk, buttonYes, buttonNo };
    const SDL_MessageBoxButtonData okButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
         buttonOk, messageText(Message::okButton)},
    };
    const SDL_MessageBoxButtonData yesNoButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, buttonYes, messageText(Message::yesButton)},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, buttonNo, messageText(Message::noButton)},
    };
    Uint32 flags = icon == iconError     ? SDL_MESSAGEBOX_ERROR
                   : icon == iconWarning ? SDL_MESSAGEBOX_WARNING
                                         : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData box = {};
    box.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = ownedByWindow ? window : nullptr;
    box.title = caption;
    box.message = text;
    box.numbuttons = yesNo ? 2 : 1;
    box.buttons = yesNo ? yesNoButtons : okButtons;
    // The colours are looked up on the window's connection, or on one of the box's own before
    // there is a window; it stays open until the box is closed, so that the colours it
    // holds in an 8-bit palette stay too.
    Display* own = window != nullptr ? nullptr : XOpenDisplay(nullptr);
    const BoxColours colours = boxColoursFor(window != nullptr ? displayOf(window) : own);
    box.colorScheme = colours.ready ? &colours.scheme : nullptr;
    struct Closer {
        Display* display;
        ~Closer()
        {
            if (display != nullptr)
                XCloseDisplay(display);
        }
    } closer{own};

    // Once a signal asked to quit, no box is shown, and an open one is ended (quit_signals.h):
    // a question then gets its Escape answer, which never goes on.
    MessageBoxAnswer quitting = yesNo ? answerNo : answerOk;
    if (shellHooks.quitPending())
        return quitting;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        if (shellHooks.quitPending())
            return quitting;
        // A box fails when the display is gone: reading the program's own connection then
        // ends the program with the lost display's line instead.
        SDL_PumpEvents();
        writeBoxToStderr(caption, text);
        return answerFailed;
    }
    if (!yesNo)
        return answerOk;
    // Closing the question without a button counts as its Escape answer.
    return pressed == buttonYes ? answerYes : answerNo;
}
