// gl_context.h -- a current OpenGL context without any display, for tests that draw
#pragma once

#include <string>

// The pbuffer is at least this large, so that the tests of one process can share it.
constexpr int testSurfaceWidth = 1024;
constexpr int testSurfaceHeight = 768;

// Makes a compatibility-profile context current on an offscreen pbuffer of at least
// width x height pixels (the first call fixes the size; later calls reuse it). False with the
// reason when EGL offers no such context.
bool makeTestContext(int width, int height, std::string& reason);
