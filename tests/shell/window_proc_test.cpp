// window_proc_test.cpp -- the window procedure: size, minimise and restore, close, keys
#include <gtest/gtest.h>

#include "tests/shell/shell_fixture.h"

using WindowProcTest = ShellTest;

// Sends hand-made events to windowProc and checks what they leave in windowState, in shellState
// and in the fake platform's call log. A key press marks its entry at once. A release clears the
// entry only if settleKeyReleases has run since the press, and otherwise waits for the next run.
// The helper sets what a test doesn't name to 0.
static PlatformEvent event(PlatformEventKind kind, int key = 0, int width = 0, int height = 0)
{
    return PlatformEvent{kind, key, width, height, 0};
}

TEST_F(WindowProcTest, SizeIsRecordedAndAZeroHeightBecomesOne)
{
    windowProc(event(eventSize, 0, 800, 600));
    EXPECT_EQ(windowState.width, 800);
    EXPECT_EQ(windowState.height, 600);
    // A minimised window reports 0 x 0.
    windowProc(event(eventSize, 0, 0, 0));
    // Only the height is raised to 1; the width stays 0.
    EXPECT_EQ(windowState.width, 0);
    EXPECT_EQ(windowState.height, 1);
}

TEST_F(WindowProcTest, MinimiseStopsAndRestoreResumesDrawing)
{
    windowProc(event(eventMinimised));
    EXPECT_FALSE(shellState.appActive);
    windowProc(event(eventOther));  // e.g. focus lost: activity stays as it is
    EXPECT_FALSE(shellState.appActive);
    windowProc(event(eventRestored));
    EXPECT_TRUE(shellState.appActive);
    windowProc(event(eventOther));
    EXPECT_TRUE(shellState.appActive);
}

TEST_F(WindowProcTest, CloseRequestPostsQuitWithZeroAndKeepsTheWindow)
{
    ASSERT_TRUE(openRenderWindow("caption", 640, 480, 32, 0));
    // Drops the calls of the open, so the comparison below sees only what the close request
    // caused.
    fake.calls.clear();
    windowProc(event(eventClose));
    EXPECT_EQ(fake.calls, std::vector<std::string>{"platformPostQuit"});
    EXPECT_TRUE(fake.quitPosted);
    EXPECT_EQ(fake.quitCode, 0);
    EXPECT_TRUE(fake.windowExists);
    closeRenderWindow();
}

TEST_F(WindowProcTest, KeyDownSetsAndKeyUpClearsItsEntry)
{
    windowProc(event(eventKeyDown, 'H'));
    EXPECT_TRUE(windowState.keyDown['H']);
    EXPECT_FALSE(windowState.keyDown['L']);
    settleKeyReleases();  // a pass of the main loop has seen it
    EXPECT_TRUE(windowState.keyDown['H']);
    windowProc(event(eventKeyUp, 'H'));
    EXPECT_FALSE(windowState.keyDown['H']);
}

TEST_F(WindowProcTest, ReleaseBeforeAnyPassSawThePressWaitsForTheEndOfThatPass)
{
    windowProc(event(eventKeyDown, vkUp));
    windowProc(event(eventKeyUp, vkUp));
    // The key still counts as down after its release, so a tap shorter than one pass isn't lost.
    EXPECT_TRUE(windowState.keyDown[vkUp]);
    settleKeyReleases();
    EXPECT_FALSE(windowState.keyDown[vkUp]);
}

TEST_F(WindowProcTest, RepeatedPressAfterAWaitingReleaseKeepsTheKeyDown)
{
    windowProc(event(eventKeyDown, 'X'));
    windowProc(event(eventKeyUp, 'X'));
    // The new press cancels the waiting release; otherwise settling would clear a key that is
    // held.
    windowProc(event(eventKeyDown, 'X'));
    settleKeyReleases();
    EXPECT_TRUE(windowState.keyDown['X']);
}

TEST_F(WindowProcTest, SystemKeysNeverReachTheKeyState)
{
    windowProc(event(eventSystemKey, vkF10));
    windowProc(event(eventSystemKey, vkF8));
    windowProc(event(eventSystemKey, 'F'));
    for (int key = 0; key < 256; key++)
        EXPECT_FALSE(windowState.keyDown[key]) << key;
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(WindowProcTest, KeyCodesOutsideTheTableAreIgnored)
{
    // 256 is one past the last entry and -1 one before the first, so the code has to be checked
    // before it is used as an index, for releases as well.
    windowProc(event(eventKeyDown, 256));
    windowProc(event(eventKeyDown, -1));
    windowProc(event(eventKeyUp, 1000));
    for (int key = 0; key < 256; key++)
        EXPECT_FALSE(windowState.keyDown[key]) << key;
}
