// gl_context.cpp -- a current OpenGL context on Mesa's surfaceless EGL platform, for tests
#include "tests/support/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>

// Builds one offscreen OpenGL context through EGL and leaves it current for the tests that follow.
// The steps depend on each other in order: display, API, config, context, pbuffer, then making it
// current; the first that fails ends the call with its reason. The flag is set only after the last
// step, so a later call returns at once after a success and tries again after a failure.
static bool contextReady = false;

bool makeTestContext(int width, int height, std::string& reason)
{
    // EGL makes a context current for one thread, so later callers must be on the thread that made
    // the first successful call.
    if (contextReady)
        return true;
    // An extension function has to be looked up by name at run time, and may be absent.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        reason = "EGL has no eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        reason = "no surfaceless EGL display";
        return false;
    }
    // Must come before eglCreateContext: EGL's initial API is OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        reason = "EGL cannot bind desktop OpenGL";
        return false;
    }
    // Eight bits of alpha keep the channels at eight bits, as in the programs' windows: without
    // them EGL offers ten-bit colour first.
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE,
    };
    EGLConfig config;
    EGLint configCount = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count is tested too.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        reason = "no EGL config with an RGB pbuffer and depth";
        return false;
    }
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE,
    };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        reason = "no compatibility-profile context";
        return false;
    }
    // Each side is raised separately: a request for 640 x 900 gives 1024 x 900.
    const EGLint surfaceAttributes[] = {EGL_WIDTH, std::max(width, testSurfaceWidth), EGL_HEIGHT,
                                        std::max(height, testSurfaceHeight), EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE || !eglMakeCurrent(display, surface, surface, context)) {
        reason = "the pbuffer context cannot be made current";
        return false;
    }
    contextReady = true;
    return true;
}
