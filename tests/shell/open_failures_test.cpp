// reliability_failpaths.cpp -- every failure of opening the window combined with every failure
// of the tear-down it causes, in each display mode, and every failure of the reopen after F8
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/messages.h"
#include "tests/shell/shell_fixture.h"

namespace {

constexpr const char* errorCaption = "Vexlar: Error";
constexpr const char* tearDownCaption = "Vexlar: OGL Error";
constexpr const char* questionCaption = "Vexlar: OpenGL";

// An open step that can fail, the message it gives, and what exists when it fails (and so
// what the tear-down before the message has to release).
struct OpenStep {
    const char* call;
    const char* text;  // nullptr: the step fails without a message of its own
    bool windowExists;
    bool deviceContextExists;
    bool contextExists;
};

const OpenStep openSteps[] = {
    {"platformCreateWindow", nullptr, false, false, false},
    {"platformGetDeviceContext", "OpenGL Device Context konnte nicht erzeugt werden", true, false,
     false},
    {"platformChoosePixelFormat", "Es wurde kein passendes Pixelformat gefunden", true, true, false},
    {"platformSetPixelFormat", "Pixelformat konnnte nicht gesetzt werden", true, true, false},
    {"platformCreateContext", "Es konnte kein OpenGL Rendering Context erzeugt werden", true, true,
     false},
    {"platformMakeCurrent", "OpenGl Rendering Context konnte nicht aktiviert werden", true, true,
     true},
};

// A tear-down step, its message, and which kind of handle it releases.
enum class Holds { context, deviceContext, window, windowClass };
struct TearDownStep {
    const char* call;
    const char* text;
    Holds holds;
};

const TearDownStep tearDownSteps[] = {
    {"platformReleaseCurrent", "DC/RC konnte nicht freigegeben werden", Holds::context},
    {"platformDeleteContext", "Rendering Context konnte nicht freigegeben werden", Holds::context},
    {"platformReleaseDeviceContext", "Device Context konnte nicht freigegeben werden",
     Holds::deviceContext},
    {"platformDestroyWindow", "HWND konnte nicht freigegeben werden", Holds::window},
    {"platformUnregisterClass",
     "Regsitrierung der Fensterklasse konnte nicht rückgängig gemacht werden", Holds::windowClass},
};

bool reached(const TearDownStep& step, const OpenStep& failed)
{
    switch (step.holds) {
    case Holds::context: return failed.contextExists;
    case Holds::deviceContext: return failed.deviceContextExists;
    case Holds::window: return failed.windowExists;
    case Holds::windowClass: return true;
    }
    return false;
}

enum class Mode { windowed, fullScreen, fullScreenRefusedThenWindowed };

const char* modeName(Mode mode)
{
    switch (mode) {
    case Mode::windowed: return "windowed";
    case Mode::fullScreen: return "full screen";
    case Mode::fullScreenRefusedThenWindowed: return "full screen refused, Yes";
    }
    return "";
}

class FailPaths : public ShellTest {
protected:
    // One open that fails at openStep while the tear-down fails at tearDownStep (or at no
    // step when it is null), in the mode; checks every promise of the failure path.
    void checkCombination(Mode mode, const OpenStep& open, const TearDownStep* tearDown)
    {
        SetUp();
        SCOPED_TRACE(std::string(modeName(mode)) + ", open fails at " + open.call +
                     ", tear-down fails at " + (tearDown ? tearDown->call : "no step"));
        fakeFail(open.call);
        if (tearDown)
            fakeFail(tearDown->call);
        if (mode == Mode::fullScreenRefusedThenWindowed) {
            fakeFail("platformChangeDisplayMode");
            fake.answers.push_back(answerYes);
        }

        EXPECT_FALSE(openRenderWindow(messageText(Message::windowCaption), startWidth, startHeight,
                                      startColourBits, mode == Mode::windowed ? 0 : 1));

        // The messages, in order: the question, the tear-down's own failure, the open's.
        std::vector<std::pair<std::string, std::string>> expected;
        if (mode == Mode::fullScreenRefusedThenWindowed)
            expected.push_back({"Vollbild Modus wird nicht unterstützt. Weiter im Fenster ?",
                                questionCaption});
        if (tearDown && reached(*tearDown, open))
            expected.push_back({tearDown->text, tearDownCaption});
        if (open.text)
            expected.push_back({open.text, errorCaption});
        std::vector<std::pair<std::string, std::string>> shown;
        for (const FakeMessageBox& box : fake.boxes) {
            shown.push_back({box.text, box.caption});
            EXPECT_FALSE(box.ownedByWindow) << box.text;
            EXPECT_EQ(box.icon, box.yesNo ? iconWarning : iconError) << box.text;
        }
        EXPECT_EQ(shown, expected);

        // The tear-down tried each release once, whatever failed, and the open's message is
        // the very last thing: no window, context or display mode outlives it.
        for (const TearDownStep& step : tearDownSteps)
            EXPECT_EQ(fakeCallCount(step.call), reached(step, open) ? 1 : 0) << step.call;
        if (open.text) {
            EXPECT_EQ(fake.calls.back(), "platformMessageBox");
        }
        if (mode == Mode::fullScreen) {
            EXPECT_EQ(fakeCallCount("platformRestoreDisplayMode"), 1);
            if (!fake.boxes.empty()) {
                EXPECT_LT(fakeCallIndex("platformRestoreDisplayMode"),
                          fakeCallIndex("platformMessageBox"));
            }
        } else {
            EXPECT_EQ(fakeCallCount("platformRestoreDisplayMode"), 0);
        }
        EXPECT_FALSE(fake.displayModeChanged);
        EXPECT_EQ(fake.cursorHidden, 0);
        const ShellState& held = shellState;
        EXPECT_FALSE(held.mainWindow || held.deviceContext || held.renderContext ||
                     held.contextCurrent || held.classRegistered || held.displayModeSet ||
                     held.cursorHidden);
        EXPECT_EQ(setupSceneCount, 0);

        // The system is left able to open again, and a second close finds nothing to do.
        size_t callsBefore = fake.calls.size();
        closeRenderWindow();
        EXPECT_EQ(fake.calls.size(), callsBefore) << "a second tear-down released something";
        fake.failures.clear();
        if (!tearDown || tearDown->holds != Holds::windowClass) {
            EXPECT_TRUE(openRenderWindow(messageText(Message::windowCaption), startWidth,
                                         startHeight, startColourBits, 0));
            closeRenderWindow();
        }
    }
};

TEST_F(FailPaths, EveryOpenFailureWithEveryTearDownFailureInEveryMode)
{
    for (Mode mode : {Mode::windowed, Mode::fullScreen, Mode::fullScreenRefusedThenWindowed})
        for (const OpenStep& open : openSteps) {
            checkCombination(mode, open, nullptr);
            for (const TearDownStep& tearDown : tearDownSteps)
                checkCombination(mode, open, &tearDown);
        }
}

// The reopen after F8 fails at any step: the old window is already gone, the new one is torn
// down before its message, and the program ends with a failure status without another close.
TEST_F(FailPaths, EveryReopenFailureAfterF8EndsTheProgramAtOnce)
{
    for (const OpenStep& open : openSteps) {
        SetUp();
        SCOPED_TRACE(std::string("reopen fails at ") + open.call);
        fakeFail(open.call, 2);
        fakeScriptKeyPress(vkF8);
        fakeScriptEmptyQueue();
        fakeScriptOther();  // never reached: the program has ended
        EXPECT_EQ(runProgram(testProgramHooks), exitOpenFailed);
        EXPECT_EQ(fake.script.size(), 1u);
        if (open.text) {
            ASSERT_EQ(fake.boxes.size(), 1u);
            EXPECT_EQ(fake.boxes[0].text, open.text);
            EXPECT_EQ(fake.boxes[0].caption, errorCaption);
            EXPECT_EQ(fake.calls.back(), "platformMessageBox");
        } else {
            EXPECT_TRUE(fake.boxes.empty());
            EXPECT_EQ(fake.calls.back(), "platformUnregisterClass");
        }
        // One class registration each for the first open and the reopen, each undone once.
        EXPECT_EQ(fakeCallCount("platformRegisterClass"), 2);
        EXPECT_EQ(fakeCallCount("platformUnregisterClass"), 2);
        EXPECT_EQ(fakeCallCount("platformRestoreDisplayMode"), 1);
        expectAllTornDown();
        EXPECT_EQ(setupSceneCount, 1);
    }
}

}  // namespace
