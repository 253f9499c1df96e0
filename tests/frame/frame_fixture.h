// frame_fixture.h -- what the frame tests share: a renderer and window state of their own for
// each test, with boxtrace's scene and stand-ins of the shell's services that the test reads
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "tests/support/settings_scope.h"

// What the stand-in services answer and what they were given.
struct StandInServices {
    uint32_t ticks = 0;     // what readTickCount returns ...
    uint32_t tickStep = 0;  // ... advanced by this after each reading
    int tickReads = 0;
    std::vector<std::string> titles;
    std::vector<std::string> aboutTexts;
};

extern StandInServices standIn;

// boxtrace's scene; the stand-ins for the tick, the title and the About box; the shell's own
// picture loader (which reports to the scripted platform) and help picture path.
FrameHooks standInHooks();

// A fresh renderer and window state with standInHooks, the stand-ins and the scripted
// platform fresh too, and an offscreen OpenGL context current. The renderer's memory is given
// back at the end.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Renderer renderer;
    WindowState window;
};
