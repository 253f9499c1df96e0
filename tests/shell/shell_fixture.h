// shell_fixture.h -- a test fixture that puts the shell and its scripted platform back to the
// state of a fresh process: no window, no keys down, window active, windowed mode
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "tests/fake_platform.h"
#include "tests/shell/test_scene.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeReset();
        settleKeyReleases();
        std::memset(keyDown, 0, sizeof keyDown);
        appActive = 1;
        fullscreen = 0;
        windowWidth = 0;
        windowHeight = 0;
        classRegistered = displayModeSet = cursorHidden = false;
        mainWindow = deviceContext = renderContext = contextCurrent = false;
        windowedDeclined = false;
        setupSceneCount = 0;
        setupSceneHook = [] { fake.calls.push_back("setupScene"); };
    }

    void TearDown() override { setupSceneHook = nullptr; }

    // Nothing of the window is left, in the shell's records or in the simulated system.
    static void expectAllTornDown()
    {
        EXPECT_FALSE(mainWindow);
        EXPECT_FALSE(deviceContext);
        EXPECT_FALSE(renderContext);
        EXPECT_FALSE(contextCurrent);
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
