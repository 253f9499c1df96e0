// shell_fixture.h -- a test fixture that gives the shell and its scripted platform the state of
// a fresh process: a fresh shell state (no window, window active, windowed mode) and window
// state (no keys down), and the process's renderer with the empty test scene. An offscreen
// OpenGL context stays current throughout, so that the frame's set-up of each new rendering
// context draws somewhere real.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "tests/shell/test_scene.h"
#include "tests/support/fake_platform.h"
#include "tests/support/gl_context.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(makeTestContext(640, 480, reason)) << reason;
        fakeReset();
        shellState = ShellState();
        windowState = WindowState();
        renderer.hooks = testProgramHooks;
        renderer.scene = &scene;
        renderer.sampler = &sampler;
        setupSceneCount = 0;
        setupSceneHook = [] { fake.calls.push_back("setupScene"); };
    }

    void TearDown() override
    {
        setupSceneHook = nullptr;
        animateSceneHook = nullptr;
    }

    // Nothing of the window is left, in the shell's records or in the simulated system.
    static void expectAllTornDown()
    {
        EXPECT_FALSE(shellState.mainWindow);
        EXPECT_FALSE(shellState.deviceContext);
        EXPECT_FALSE(shellState.renderContext);
        EXPECT_FALSE(shellState.contextCurrent);
        EXPECT_FALSE(fake.windowExists);
        EXPECT_FALSE(fake.contextExists);
        EXPECT_FALSE(fake.contextCurrent);
        EXPECT_FALSE(fake.deviceContextHeld);
        EXPECT_FALSE(fake.displayModeChanged);
        EXPECT_EQ(fake.cursorHidden, 0);
    }

    static int lastIndexOf(const std::string& call)
    {
        for (int i = static_cast<int>(fake.calls.size()) - 1; i >= 0; i--) {
            if (fake.calls[i] == call)
                return i;
        }
        return -1;
    }
};
