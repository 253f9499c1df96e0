// platform_offscreen.cpp -- the platform without any display: EGL on Mesa's surfaceless
// platform, drawing into a framebuffer object of the window's size
#define GL_GLEXT_PROTOTYPES 1
#define EGL_EGLEXT_PROTOTYPES 1

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <new>
#include <cstdio>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "shell/offscreen.h"
#include "platform.h"

namespace {

EGLDisplay eglDisplay = EGL_NO_DISPLAY;
EGLConfig eglConfig = nullptr;
EGLContext eglContext = EGL_NO_CONTEXT;
bool configChosen = false;

// The "window": only its client size matters, as the size of the frame buffer.
int clientWidth = 0;
int clientHeight = 0;
bool windowExists = false;

GLuint frameBuffer = 0;
GLuint colourBuffer = 0;
GLuint depthBuffer = 0;

uint32_t currentTicks = 0;
bool quitPosted = false;
int quitCode = 0;
int messageCount = 0;
std::string failureReason;
std::string pendingReason;  // added to the next error message, then forgotten

const char* eglErrorName(EGLint code)
{
    switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return messageText(Message::unknownEglError);
    }
}

// Records why a step failed; the reason is shown with the shell's next error message.
bool fail(const std::string& reason)
{
    failureReason = messageWith(Message::offscreenFailure, {reason});
    pendingReason = failureReason;
    return false;
}

bool failEgl(const char* call)
{
    return fail(messageWith(Message::eglCallFailed, {call, eglErrorName(eglGetError())}));
}

void deleteFrameBuffer()
{
    if (frameBuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &frameBuffer);
        glDeleteRenderbuffers(1, &colourBuffer);
        glDeleteRenderbuffers(1, &depthBuffer);
    }
    frameBuffer = colourBuffer = depthBuffer = 0;
}

// Needs the context current. Leaves the frame buffer bound for drawing and reading.
bool createFrameBuffer()
{
    if (clientWidth <= 0 || clientHeight <= 0)
        return fail(messageWith(Message::badFrameBufferSize,
                                {std::to_string(clientWidth), std::to_string(clientHeight)}));
    glGenRenderbuffers(1, &colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, clientWidth, clientHeight);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, clientWidth, clientHeight);
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        deleteFrameBuffer();
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04X", status);
        return fail(messageWith(Message::frameBufferIncomplete, {digits}));
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return true;
}

// The pixels as OpenGL reads them, bottom row first, into rgba; false when memory for them
// cannot be had or the read fails.
bool readBottomUp(int width, int height, std::vector<unsigned char>& rgba, std::string& error)
{
    const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
    try {
        rgba.resize(bytes);
    } catch (const std::bad_alloc&) {
        error = messageWith(Message::noPixelMemory, {std::to_string((bytes + 1023) / 1024)});
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Only the read's own error counts: drop whatever the drawing left.
    while (glGetError() != GL_NO_ERROR) {
    }
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) {
        error = messageText(Message::pixelsNotRead);
        return false;
    }
    return true;
}

}  // namespace

// Without a window there is no icon, and no quit signal reaches the event queue: the tools
// watch the signals themselves.
void platformSetHooks(const PlatformHooks&) {}

bool platformHasDisplay()
{
    return true;
}

bool platformRegisterClass()
{
    return true;
}

bool platformUnregisterClass()
{
    return true;
}

// There is no screen whose mode could change.
bool platformChangeDisplayMode(int, int, int)
{
    return false;
}

void platformRestoreDisplayMode() {}

bool platformDesktopSize(int&, int&)
{
    return false;
}

void platformShowCursor(bool) {}

bool platformCreateWindow(const char*, int width, int height, int)
{
    clientWidth = width;
    clientHeight = height;
    windowExists = true;
    return true;
}

bool platformDestroyWindow()
{
    bool existed = windowExists;
    windowExists = false;
    return existed;
}

// The device context's role: a connection to Mesa's surfaceless EGL display.
bool platformGetDeviceContext()
{
    failureReason.clear();
    eglDisplay = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (eglDisplay == EGL_NO_DISPLAY)
        return failEgl("eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA)");
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(eglDisplay, &major, &minor)) {
        eglDisplay = EGL_NO_DISPLAY;
        return failEgl("eglInitialize");
    }
    return true;
}

// The display stays initialised for the rest of the process, and the next open gets the
// same one back: eglTerminate unloads Mesa's driver, which leaves a few allocations behind
// that no leak checker can then attribute to anyone.
bool platformReleaseDeviceContext()
{
    if (eglDisplay == EGL_NO_DISPLAY)
        return false;
    eglDisplay = EGL_NO_DISPLAY;
    configChosen = false;
    return true;
}

// RGBA with 8 bits a channel when 32 colour bits are asked for; the frame buffer object
// itself is RGBA8 with 16 depth bits whatever the config offers.
bool platformChoosePixelFormat(int colourBits, int depthBits)
{
    int channelBits = colourBits >= 24 ? 8 : 5;
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RED_SIZE, channelBits,
        EGL_GREEN_SIZE, channelBits,
        EGL_BLUE_SIZE, channelBits,
        EGL_DEPTH_SIZE, depthBits,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_NONE,
    };
    EGLint found = 0;
    if (!eglChooseConfig(eglDisplay, attributes, &eglConfig, 1, &found))
        return failEgl("eglChooseConfig");
    if (found < 1)
        return fail(messageWith(Message::noEglConfig,
                                {std::to_string(channelBits), std::to_string(depthBits)}));
    configChosen = true;
    return true;
}

bool platformSetPixelFormat()
{
    return configChosen;
}

bool platformCreateContext()
{
    if (!eglBindAPI(EGL_OPENGL_API))
        return failEgl("eglBindAPI(EGL_OPENGL_API)");
    const EGLint attributes[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
        EGL_NONE,
    };
    eglContext = eglCreateContext(eglDisplay, eglConfig, EGL_NO_CONTEXT, attributes);
    if (eglContext == EGL_NO_CONTEXT)
        return failEgl("eglCreateContext (compatibility profile)");
    return true;
}

// Without a surface the context draws only into a frame buffer object, made here once per
// context at the window's size.
bool platformMakeCurrent()
{
    if (!eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext))
        return failEgl("eglMakeCurrent without a surface");
    if (frameBuffer == 0 && !createFrameBuffer()) {
        eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return false;
    }
    return true;
}

bool platformReleaseCurrent()
{
    if (eglDisplay == EGL_NO_DISPLAY)
        return false;
    if (eglGetCurrentContext() == eglContext)
        deleteFrameBuffer();
    return eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

bool platformDeleteContext()
{
    if (eglContext == EGL_NO_CONTEXT)
        return false;
    bool deleted = eglDestroyContext(eglDisplay, eglContext) == EGL_TRUE;
    eglContext = EGL_NO_CONTEXT;
    frameBuffer = colourBuffer = depthBuffer = 0;  // they went with the context
    return deleted;
}

void platformShowWindow() {}

bool platformFullscreenHonoured(int, int)
{
    return false;
}

// The frame buffer is read as it stands; finishing makes sure everything reached it.
void platformSwapBuffers()
{
    glFinish();
}

// There is no display to keep in step with.
bool platformSetSwapInterval(int)
{
    return false;
}

void platformSetTitle(const char*) {}

uint32_t platformTicks()
{
    return currentTicks;
}

// The clock is the tool's own and stands still, so nothing is worth waiting for.
void platformSleep(uint32_t) {}

bool platformPollEvent(PlatformEvent& event)
{
    if (!quitPosted)
        return false;
    quitPosted = false;
    event = PlatformEvent{eventQuit, 0, 0, 0, quitCode};
    return true;
}

// Nothing but a posted quit ever arrives here: there is nothing to wait for.
bool platformWaitEvent(PlatformEvent& event, int)
{
    return platformPollEvent(event);
}

void platformPostQuit(int code)
{
    quitPosted = true;
    quitCode = code;
}

// No box can be shown: one line on stderr. An error message carries the reason of the
// offscreen step that failed just before it.
MessageBoxAnswer platformMessageBox(const char* text, const char* caption, MessageBoxIcon icon,
                                    bool, bool)
{
    ++messageCount;
    std::string line = std::string(caption) + ": " + text;
    if (icon == iconError && !pendingReason.empty()) {
        line += " (" + pendingReason + ")";
        pendingReason.clear();
    }
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return answerFailed;
}

void setOffscreenTicks(uint32_t ticks)
{
    currentTicks = ticks;
}

bool readOffscreenPixels(int& width, int& height, std::vector<unsigned char>& rgba,
                         std::string& error)
{
    if (frameBuffer == 0 || eglGetCurrentContext() != eglContext) {
        error = messageText(Message::noFrameBufferToRead);
        return false;
    }
    width = clientWidth;
    height = clientHeight;
    if (!readBottomUp(width, height, rgba, error))
        return false;
    // OpenGL's rows start at the bottom of the picture: swapped in place, so that the read
    // needs no second picture's memory.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba.data() + static_cast<size_t>(top) * rowBytes,
                         rgba.data() + static_cast<size_t>(top + 1) * rowBytes,
                         rgba.data() + static_cast<size_t>(bottom) * rowBytes);
    return true;
}

const std::string& offscreenFailure()
{
    return failureReason;
}

int offscreenMessageCount()
{
    return messageCount;
}
