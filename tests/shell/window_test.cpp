// window_test.cpp -- opening and closing the window: the order of the steps, every failure
// with its message, the full-screen question, and what a tear-down leaves behind
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"

using WindowTest = ShellTest;

// The tests open and close the render window on the scripted platform, which logs its calls and
// message boxes and simulates the window, context, display mode and cursor. A test sets failures
// and answers first, opens through this helper at 640x480 with 32 colour bits, and then reads the
// log, the simulated system and the shell's own records. Mode 0 asks for a window and 1 for full
// screen. These records are globals that the fixture resets before each test but does not close
// afterwards, so a test that opened a window closes it itself. Clearing the log between opening
// and closing separates the two sequences.
static bool openWindow(int mode)
{
    return openRenderWindow("caption", 640, 480, 32, mode);
}

TEST_F(WindowTest, OpenRunsItsStepsInOrderAndShowsTheWindowOnlyWhenCurrent)
{
    ASSERT_TRUE(openWindow(0));
    // The whole log is compared, so an extra call fails as well as a missing or misplaced one.
    // setupScene is not a platform call; the fixture's hook logs it, which shows that the scene is
    // set up last, with the context current.
    std::vector<std::string> expected = {
        "platformRegisterClass", "platformCreateWindow", "platformGetDeviceContext",
        "platformChoosePixelFormat", "platformSetPixelFormat", "platformCreateContext",
        "platformMakeCurrent", "platformShowWindow", "setupScene",
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_TRUE(fake.windowShown && fake.contextCurrent);
    EXPECT_EQ(fake.requestedColourBits, 32);
    // The caller passes only the colour bits; the 16 depth bits are the shell's own choice.
    EXPECT_EQ(fake.requestedDepthBits, 16);
    EXPECT_EQ(windowState.width, 640);
    EXPECT_EQ(windowState.height, 480);
    const ShellState& held = shellState;
    EXPECT_TRUE(held.mainWindow && held.deviceContext && held.renderContext && held.contextCurrent);
    EXPECT_TRUE(fake.boxes.empty());
    closeRenderWindow();
    expectAllTornDown();
}

TEST_F(WindowTest, FullScreenOpenChangesTheModeFirstAndHidesTheCursor)
{
    ASSERT_TRUE(openWindow(1));
    EXPECT_TRUE(shellState.fullscreen);
    // The simulated window's mode is 0 for a framed window, 1 for full screen with a mode change
    // and 2 for full screen over the desktop.
    EXPECT_EQ(fake.windowMode, 1);
    EXPECT_TRUE(fake.displayModeChanged);
    EXPECT_EQ(fake.cursorHidden, 1);
    // The window has to be made on the display as it is after the change. Whether the mode was
    // honoured is asked only once the window is shown.
    EXPECT_LT(fakeCallIndex("platformChangeDisplayMode"), fakeCallIndex("platformCreateWindow"));
    EXPECT_LT(fakeCallIndex("platformShowWindow"), fakeCallIndex("platformFullscreenHonoured"));

    fake.calls.clear();
    closeRenderWindow();
    // The user's display and cursor come back first. The rest undoes the opening in reverse: the
    // context is released before it is deleted, then the device context, the window and finally
    // its class go, each while what it depends on still exists.
    std::vector<std::string> expected = {
        "platformRestoreDisplayMode", "platformShowCursor", "platformReleaseCurrent",
        "platformDeleteContext", "platformReleaseDeviceContext", "platformDestroyWindow",
        "platformUnregisterClass",
    };
    EXPECT_EQ(fake.calls, expected);
    expectAllTornDown();
}

// Full screen over the desktop changes no mode and asks nothing, whatever a mode change would
// have said: the window covers the display at the size of its current mode, and the frame is
// set up for that size.
TEST_F(WindowTest, DesktopFullScreenCoversTheDisplayWithoutAModeChangeOrQuestion)
{
    // Set after the fixture's SetUp, which replaces the whole shell state.
    shellState.fullscreenDesktop = true;
    // The two failures and the answer No are traps: an open that changed the mode or asked the
    // question would end without a window and fail the assertion below.
    fakeFail("platformChangeDisplayMode");
    fakeFail("platformFullscreenHonoured");
    fake.answers.push_back(answerNo);
    ASSERT_TRUE(openWindow(1));
    EXPECT_TRUE(shellState.fullscreen);
    EXPECT_EQ(fake.windowMode, 2);
    // 1920x1080 is the size of the simulated display, not the 640x480 passed to the open.
    EXPECT_EQ(fake.windowClientWidth, 1920);
    EXPECT_EQ(fake.windowClientHeight, 1080);
    EXPECT_EQ(windowState.width, 1920);
    EXPECT_EQ(windowState.height, 1080);
    // The renderer's mapping must follow the real size too, or the picture would be laid out for a
    // smaller window.
    EXPECT_EQ(renderer.mapping.windowWidth, 1920);
    EXPECT_EQ(renderer.mapping.windowHeight, 1080);
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(fakeCallCount("platformChangeDisplayMode"), 0);
    EXPECT_EQ(fakeCallCount("platformFullscreenHonoured"), 0);
    EXPECT_FALSE(fake.displayModeChanged);
    EXPECT_EQ(fake.cursorHidden, 1);
    EXPECT_LT(fakeCallIndex("platformDesktopSize"), fakeCallIndex("platformCreateWindow"));
    EXPECT_EQ(setupSceneCount, 1);

    fake.calls.clear();
    closeRenderWindow();
    // No mode was changed, so there is none to restore.
    EXPECT_EQ(fakeCallCount("platformRestoreDisplayMode"), 0);
    expectAllTornDown();

    // A window is framed as ever, at the size asked for.
    ASSERT_TRUE(openWindow(0));
    // The desktop setting is still on here; it must have no effect when a window is asked for.
    EXPECT_EQ(fake.windowMode, 0);
    EXPECT_EQ(fake.windowClientWidth, 640);
    EXPECT_EQ(fake.windowClientHeight, 480);
    closeRenderWindow();
}

// Where the display's size cannot be read, the window is made at the size asked for and still
// covers the display; the window system's size event brings the real size.
TEST_F(WindowTest, DesktopFullScreenWithoutTheDisplaysSizeTakesTheSizeAskedFor)
{
    shellState.fullscreenDesktop = true;
    // Only the size query fails, and that is no reason to give up the open: mode 2 stays and
    // 640x480 stands in for the size.
    fakeFail("platformDesktopSize");
    ASSERT_TRUE(openWindow(1));
    EXPECT_EQ(fake.windowMode, 2);
    EXPECT_EQ(fake.windowClientWidth, 640);
    EXPECT_EQ(fake.windowClientHeight, 480);
    EXPECT_TRUE(fake.boxes.empty());
    closeRenderWindow();
    expectAllTornDown();
}

// A platform call that is made to fail during opening, and the exact message it must lead to.
struct OpenFailure {
    const char* call;
    const char* text;
};

class OpenFailureTest : public ShellTest, public ::testing::WithParamInterface<OpenFailure> {};

// Each failing step is tried in a window and in full screen. The open must undo what was done so
// far, then show one error and return false.
TEST_P(OpenFailureTest, TearsDownThenReportsAndReturnsFalse)
{
    for (int mode = 0; mode <= 1; mode++) {
        // Called by hand so that the second pass starts without the first one's failure, log and
        // message box.
        SetUp();
        fakeFail(GetParam().call);
        EXPECT_FALSE(openWindow(mode));
        // An assertion, because the next line reads the first box.
        ASSERT_EQ(fake.boxes.size(), 1u) << "mode " << mode;
        const FakeMessageBox& box = fake.boxes[0];
        EXPECT_EQ(box.text, GetParam().text);
        EXPECT_EQ(box.caption, "Vexlar: Error");
        EXPECT_EQ(box.icon, iconError);
        EXPECT_FALSE(box.yesNo);
        // The window is already destroyed when the message appears, so it cannot be the owner.
        EXPECT_FALSE(box.ownedByWindow);
        // Everything is gone, the user's display mode included, before the message appears.
        int message = fakeCallIndex("platformMessageBox");
        EXPECT_LT(fakeCallIndex("platformDestroyWindow"), message);
        EXPECT_LT(fakeCallIndex("platformUnregisterClass"), message);
        // In window mode the display was never changed, so there is no restoring call to compare.
        if (mode == 1) {
            EXPECT_LT(fakeCallIndex("platformRestoreDisplayMode"), message);
        }
        expectAllTornDown();
        // Checked separately because expectAllTornDown does not look at the window class.
        EXPECT_FALSE(fake.classRegistered);
        EXPECT_EQ(setupSceneCount, 0);
        // A failure must not look like the user's refusal to go on in a window, which also makes
        // the open return false.
        EXPECT_FALSE(shellState.windowedDeclined);
    }
}

// These are the five steps between making the window and showing it. The texts are compared
// exactly, spelling included, so a change to one in the shell must be made here as well.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, OpenFailureTest,
    ::testing::Values(
        OpenFailure{"platformGetDeviceContext", "OpenGL Device Context konnte nicht erzeugt werden"},
        OpenFailure{"platformChoosePixelFormat", "Es wurde kein passendes Pixelformat gefunden"},
        OpenFailure{"platformSetPixelFormat", "Pixelformat konnnte nicht gesetzt werden"},
        OpenFailure{"platformCreateContext", "Es konnte kein OpenGL Rendering Context erzeugt werden"},
        OpenFailure{"platformMakeCurrent", "OpenGl Rendering Context konnte nicht aktiviert werden"}));

TEST_F(WindowTest, FailedClassRegistrationReportsAndCreatesNothing)
{
    fakeFail("platformRegisterClass");
    EXPECT_FALSE(openWindow(1));
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Fensterklasse konnte nicht registriert werden");
    EXPECT_EQ(fake.boxes[0].caption, "Vexlar: Win Error");
    EXPECT_EQ(fake.boxes[0].icon, iconError);
    // Full screen was asked for, yet the log holds only these two calls: the class is registered
    // before the display is touched, so there is nothing to undo.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"platformRegisterClass", "platformMessageBox"}));
}

TEST_F(WindowTest, FailedWindowCreationTearsDownWithoutMessage)
{
    fakeFail("platformCreateWindow");
    EXPECT_FALSE(openWindow(1));
    EXPECT_TRUE(fake.boxes.empty());
    // The class was registered and must be removed once, but without a window there is nothing to
    // destroy. The mode change and the hidden cursor are undone too, as the full check below
    // confirms.
    EXPECT_EQ(fakeCallCount("platformUnregisterClass"), 1);
    EXPECT_EQ(fakeCallCount("platformDestroyWindow"), 0);
    expectAllTornDown();
    EXPECT_FALSE(shellState.windowedDeclined);
}

TEST_F(WindowTest, RefusedFullScreenAndYesGoesOnInAWindow)
{
    // The mode change is refused before any window exists, so the question comes first and the
    // answer decides whether a window is made at all.
    fakeFail("platformChangeDisplayMode");
    fake.answers.push_back(answerYes);
    ASSERT_TRUE(openWindow(1));
    ASSERT_EQ(fake.boxes.size(), 1u);
    const FakeMessageBox& box = fake.boxes[0];
    EXPECT_EQ(box.text, "Vollbild Modus wird nicht unterstützt. Weiter im Fenster ?");
    EXPECT_EQ(box.caption, "Vexlar: OpenGL");
    EXPECT_EQ(box.icon, iconWarning);
    EXPECT_TRUE(box.yesNo);
    EXPECT_FALSE(box.ownedByWindow);
    EXPECT_LT(fakeCallIndex("platformMessageBox"), fakeCallIndex("platformCreateWindow"));
    // The shell's record has to follow what was really opened, not what was asked for.
    EXPECT_FALSE(shellState.fullscreen);
    EXPECT_EQ(fake.windowMode, 0);
    EXPECT_EQ(fake.cursorHidden, 0);
    EXPECT_EQ(fake.windowClientWidth, 640);
    EXPECT_EQ(fake.windowClientHeight, 480);
    EXPECT_EQ(setupSceneCount, 1);
    closeRenderWindow();
    // The refused change left the display as it was, so closing must not restore it.
    EXPECT_EQ(fakeCallCount("platformRestoreDisplayMode"), 0);
    expectAllTornDown();
}

TEST_F(WindowTest, RefusedFullScreenAndNoEndsTheOpenWithoutError)
{
    fakeFail("platformChangeDisplayMode");
    fake.answers.push_back(answerNo);
    EXPECT_FALSE(openWindow(1));
    // The open returns false here as it does after an error; this flag lets the caller tell the
    // user's choice from a failure.
    EXPECT_TRUE(shellState.windowedDeclined);
    // The one box is the question itself; no error follows it.
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 0);
    EXPECT_EQ(fake.cursorHidden, 0);
}

TEST_F(WindowTest, QuestionThatCannotBeShownGoesOnInAWindow)
{
    fakeFail("platformChangeDisplayMode");
    // A box that could not be shown counts as a Yes, so the program still gets its window.
    fake.answers.push_back(answerFailed);
    EXPECT_TRUE(openWindow(1));
    EXPECT_EQ(fake.windowMode, 0);
    closeRenderWindow();
}

TEST_F(WindowTest, ModeAcceptedButNotHonouredAsksOnTheUsersDesktop)
{
    // Here the mode change itself succeeds, and only the later check on the shown window says that
    // it did not take effect.
    fake.fullscreenHonoured = false;
    fake.answers.push_back(answerYes);
    ASSERT_TRUE(openWindow(1));
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_TRUE(fake.boxes[0].yesNo);
    EXPECT_EQ(fake.boxes[0].caption, "Vexlar: OpenGL");
    // The full-screen window and the mode are gone before the question.
    int question = fakeCallIndex("platformMessageBox");
    EXPECT_LT(fakeCallIndex("platformRestoreDisplayMode"), question);
    EXPECT_LT(fakeCallIndex("platformDestroyWindow"), question);
    // One full-screen window that was given up, and one framed window after the Yes.
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 2);
    EXPECT_EQ(fake.windowMode, 0);
    EXPECT_FALSE(shellState.fullscreen);
    EXPECT_EQ(fake.cursorHidden, 0);
    EXPECT_FALSE(fake.displayModeChanged);
    EXPECT_TRUE(fake.windowShown && fake.contextCurrent);
    // Two windows were made but the scene was set up once, so the set-up waits until the
    // full-screen check is settled.
    EXPECT_EQ(setupSceneCount, 1);
    closeRenderWindow();
    expectAllTornDown();
}

TEST_F(WindowTest, ModeNotHonouredAndNoLeavesNoWindow)
{
    fake.fullscreenHonoured = false;
    fake.answers.push_back(answerNo);
    EXPECT_FALSE(openWindow(1));
    EXPECT_TRUE(shellState.windowedDeclined);
    // The full-screen window was already shown and current, but it was given up before the scene
    // was set up.
    EXPECT_EQ(setupSceneCount, 0);
    expectAllTornDown();
}

// A platform call that is made to fail during closing, and the message expected for it.
struct TearDownFailure {
    const char* call;
    const char* text;
};

class TearDownFailureTest : public ShellTest,
                            public ::testing::WithParamInterface<TearDownFailure> {};

// A failed release must neither stop the closing nor be tried again: the remaining steps still
// run, each exactly once.
TEST_P(TearDownFailureTest, ReportsAndGoesOnWithTheNextStep)
{
    ASSERT_TRUE(openWindow(1));
    // Set only after the open has succeeded, so that the failure falls in the closing.
    fakeFail(GetParam().call);
    fake.calls.clear();
    closeRenderWindow();
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, GetParam().text);
    EXPECT_EQ(fake.boxes[0].caption, "Vexlar: OGL Error");
    EXPECT_EQ(fake.boxes[0].icon, iconError);
    EXPECT_FALSE(fake.boxes[0].ownedByWindow);
    for (const char* step : {"platformRestoreDisplayMode", "platformReleaseCurrent",
                             "platformDeleteContext", "platformReleaseDeviceContext",
                             "platformDestroyWindow", "platformUnregisterClass"})
        EXPECT_EQ(fakeCallCount(step), 1) << step;
    // Every handle is forgotten once its release was tried.
    const ShellState& held = shellState;
    // A handle is dropped even when its release failed. If it were kept, the second close below
    // would try to release it again instead of making no call.
    EXPECT_FALSE(held.mainWindow || held.deviceContext || held.renderContext ||
                 held.contextCurrent || held.classRegistered);
    fake.calls.clear();
    closeRenderWindow();
    EXPECT_TRUE(fake.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, TearDownFailureTest,
    ::testing::Values(
        TearDownFailure{"platformReleaseCurrent", "DC/RC konnte nicht freigegeben werden"},
        TearDownFailure{"platformDeleteContext", "Rendering Context konnte nicht freigegeben werden"},
        TearDownFailure{"platformReleaseDeviceContext", "Device Context konnte nicht freigegeben werden"},
        TearDownFailure{"platformDestroyWindow", "HWND konnte nicht freigegeben werden"},
        TearDownFailure{"platformUnregisterClass",
                        "Regsitrierung der Fensterklasse konnte nicht rückgängig gemacht werden"}));

// Failures add up: all five steps fail in one closing, and each gives its own box in the order of
// the steps. It is opened in a window, so no display mode is involved.
TEST_F(WindowTest, TearDownWhereEveryStepFailsReportsEachInOrder)
{
    ASSERT_TRUE(openWindow(0));
    for (const char* call : {"platformReleaseCurrent", "platformDeleteContext",
                             "platformReleaseDeviceContext", "platformDestroyWindow",
                             "platformUnregisterClass"})
        fakeFail(call);
    closeRenderWindow();
    // Asserted, since the fifth box is read below.
    ASSERT_EQ(fake.boxes.size(), 5u);
    EXPECT_EQ(fake.boxes[0].text, "DC/RC konnte nicht freigegeben werden");
    EXPECT_EQ(fake.boxes[4].text,
              "Regsitrierung der Fensterklasse konnte nicht rückgängig gemacht werden");
}

TEST_F(WindowTest, ClosingWhatWasNeverOpenedDoesNothing)
{
    closeRenderWindow();
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(WindowTest, FailedOpenAfterPartialSuccessCanBeClosedAgainSafely)
{
    // The class, the window and the device context exist when this step fails, and the open
    // releases them itself.
    fakeFail("platformCreateContext");
    EXPECT_FALSE(openWindow(1));
    fake.calls.clear();
    closeRenderWindow();
    // The failed open left no handle behind, so closing after it makes no platform call and
    // releases nothing twice.
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(fake.cursorHidden, 0);
}

TEST_F(WindowTest, TitleAndAboutBoxGoToTheOpenWindow)
{
    setWindowTitle("before");
    // A title set without a window is dropped, not kept for later: after the open, only the second
    // title is in the list.
    EXPECT_TRUE(fake.titles.empty());
    ASSERT_TRUE(openWindow(0));
    setWindowTitle("F1 Help! fps 1.00");
    ASSERT_EQ(fake.titles.size(), 1u);
    EXPECT_EQ(fake.titles[0], "F1 Help! fps 1.00");
    showAboutBox("VXR Realtime Raytracing\ncredits");
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].caption, "About");
    EXPECT_EQ(fake.boxes[0].text, "VXR Realtime Raytracing\ncredits");
    // The About box belongs to the open window, unlike the error boxes, which appear when the
    // window is gone or was never made.
    EXPECT_TRUE(fake.boxes[0].ownedByWindow);
    EXPECT_FALSE(fake.boxes[0].yesNo);
    closeRenderWindow();
}

TEST_F(WindowTest, TickCountComesFromThePlatformClock)
{
    // The clock starts 16 ticks before its 32-bit wrap and advances by 32 at each reading:
    // 0xFFFFFFF0 + 0x20 leaves 0x10. The shell must pass both readings on unchanged.
    fake.ticks = 0xFFFFFFF0u;
    fake.tickStep = 0x20;
    EXPECT_EQ(readTickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(readTickCount(), 0x10u);
}

TEST_F(WindowTest, MappingWithoutCurrentContextOnlyRecordsTheSize)
{
    applyDisplayMapping(renderer, windowState, 800, 600);
    EXPECT_EQ(windowState.width, 800);
    EXPECT_EQ(windowState.height, 600);
    // Of an empty size only the height is raised, from 0 to 1; the width stays 0.
    applyDisplayMapping(renderer, windowState, 0, 0);
    EXPECT_EQ(windowState.width, 0);
    EXPECT_EQ(windowState.height, 1);
    // With no context current, recording a size makes no platform call.
    EXPECT_TRUE(fake.calls.empty());
}
