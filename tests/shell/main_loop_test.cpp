// main_loop_test.cpp -- program start, the order of a main-loop pass, the F8 switch and the
// end, driven through the scripted platform
#include <gtest/gtest.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "messages/messages.h"
#include "shell/quit_signals.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/address_space.h"
#include "tests/support/settings_scope.h"

using MainLoopTest = ShellTest;

TEST_F(MainLoopTest, StartsWindowedWithTheProgramCaptionAndSize)
{
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 1);
    EXPECT_EQ(fake.windowMode, 0);
    EXPECT_EQ(fake.windowClientWidth, 640);
    EXPECT_EQ(fake.windowClientHeight, 480);
    EXPECT_EQ(fake.requestedColourBits, 32);
    EXPECT_EQ(fake.requestedDepthBits, 16);
    EXPECT_EQ(fake.windowCaption, "Vexlar High Performance Rendering");
    EXPECT_EQ(fakeCallCount("platformChangeDisplayMode"), 0);
}

// The platform calls nothing of the shell by name: it is handed the quit watch and the icon.
TEST_F(MainLoopTest, HandsThePlatformTheQuitWatchAndTheIcon)
{
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fake.hooks.quitPending, &quitSignalPending);
    EXPECT_EQ(fake.hooks.takeQuit, &takeQuitSignal);
    EXPECT_EQ(fake.hooks.drawIcon, &drawProgramIcon);
}

TEST_F(MainLoopTest, CloseRequestEndsWithZeroAfterTearDown)
{
    fakeScriptEmptyQueue(2);
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fake.swapCount, 2);
    EXPECT_TRUE(fake.script.empty());
    expectAllTornDown();
    EXPECT_FALSE(fake.classRegistered);
    // The quit message is taken before anything is torn down.
    EXPECT_LT(lastIndexOf("platformPollEvent"), fakeCallIndex("platformDestroyWindow"));
    EXPECT_EQ(fakeCallCount("platformDestroyWindow"), 1);
}

TEST_F(MainLoopTest, PassesThatHandleAnEventDrawNoFrame)
{
    fakeScriptOther();
    fakeScriptOther();
    fakeScriptEmptyQueue();
    for (int i = 0; i < 5; i++)
        fakeScriptSize(640, 480);
    fakeScriptEmptyQueue();
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fake.swapCount, 2);
    // The second frame comes only after the whole burst of five.
    int burstEnd = 0;
    for (int i = 0; i < 8; i++)
        burstEnd = fakeCallIndex("platformPollEvent", burstEnd) + 1;
    int firstSwap = fakeCallIndex("platformSwapBuffers");
    EXPECT_GT(fakeCallIndex("platformSwapBuffers", firstSwap + 1), burstEnd);
}

TEST_F(MainLoopTest, FrameStepRunsBeforeEachSwap)
{
    fakeScriptEmptyQueue(3);
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    ASSERT_EQ(fake.swapCount, 3);
    // Each frame step reads the clock once for its camera and animation.
    int from = 0;
    for (int frame = 0; frame < 3; frame++) {
        int swap = fakeCallIndex("platformSwapBuffers", from);
        int tick = fakeCallIndex("platformTicks", from);
        EXPECT_NE(tick, -1);
        EXPECT_LT(tick, swap);
        from = swap + 1;
    }
}

TEST_F(MainLoopTest, EscapeWhileActiveEndsWithoutDrawingThatPass)
{
    fakeScriptEmptyQueue();
    fakeScriptKeyDown(vkEscape);
    fakeScriptEmptyQueue();
    int status = runProgram(testProgramHooks);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fake.script.empty());
    EXPECT_EQ(fake.swapCount, 1);
    expectAllTornDown();
}

TEST_F(MainLoopTest, EscapeIsIgnoredWhileMinimised)
{
    fakeScriptMinimise();
    fakeScriptKeyDown(vkEscape);
    fakeScriptEmptyQueue(3);
    fakeScriptRestore();
    fakeScriptEmptyQueue();
    fakeScriptOther();  // never reached: the pass after the restore ends the program
    int status = runProgram(testProgramHooks);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(fake.script.size(), 1u);
    EXPECT_EQ(fake.swapCount, 0);
    expectAllTornDown();
}

// Minimised, a pass waits for the next event instead of polling for it, so the program
// sleeps; the first pass after the restore polls and draws.
TEST_F(MainLoopTest, MinimisedWindowDrawsNothingAndWaitsForEvents)
{
    fakeScriptEmptyQueue();
    fakeScriptMinimise();
    fakeScriptEmptyQueue(4);
    fakeScriptRestore();
    fakeScriptEmptyQueue();
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fake.swapCount, 2);
    // Four waits that time out and the one that brings the restore.
    ASSERT_EQ(fakeCallCount("platformWaitEvent"), 5);
    const int firstWait = fakeCallIndex("platformWaitEvent");
    const int lastWait = lastIndexOf("platformWaitEvent");
    const int firstSwap = fakeCallIndex("platformSwapBuffers");
    const int secondSwap = fakeCallIndex("platformSwapBuffers", firstSwap + 1);
    EXPECT_GT(firstWait, firstSwap);
    // No poll between the minimise and the restore; after it, one poll and the frame.
    const int nextPoll = fakeCallIndex("platformPollEvent", firstWait);
    EXPECT_GT(nextPoll, lastWait);
    EXPECT_GT(secondSwap, nextPoll);
    EXPECT_EQ(fakeCallIndex("platformPollEvent", nextPoll + 1),
              fakeCallIndex("platformPollEvent", secondSwap));
    // A quit signal is looked for between waits: each must end well within the second the
    // quit watch gives the loop to notice one.
    for (int timeout : fake.waitTimeouts) {
        EXPECT_GT(timeout, 0);
        EXPECT_LE(timeout, 500);
    }
}

TEST_F(MainLoopTest, F8SwitchesToFullScreenEvenWhileMinimised)
{
    fakeScriptMinimise();
    fakeScriptKeyPress(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fake.swapCount, 0);
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 2);
    EXPECT_EQ(fakeCallCount("platformChangeDisplayMode"), 1);
    EXPECT_EQ(fake.windowMode, 1);
    EXPECT_EQ(setupSceneCount, 2);
    // The key came through a wait; the passes after it poll, and switch without waiting.
    const int firstWait = fakeCallIndex("platformWaitEvent");
    EXPECT_LT(firstWait, fakeCallIndex("platformDestroyWindow"));
    EXPECT_GT(fakeCallIndex("platformWaitEvent", firstWait + 1),
              fakeCallIndex("platformDestroyWindow"));
    // The first window is gone before the second is made.
    EXPECT_LT(fakeCallIndex("platformDestroyWindow"),
              fakeCallIndex("platformCreateWindow", fakeCallIndex("platformCreateWindow") + 1));
    expectAllTornDown();
    EXPECT_FALSE(windowState.keyDown[vkF8]);
}

TEST_F(MainLoopTest, SecondF8ReturnsToWindowedMode)
{
    fakeScriptKeyPress(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptKeyPress(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 3);
    EXPECT_EQ(fakeCallCount("platformChangeDisplayMode"), 1);
    EXPECT_EQ(fakeCallCount("platformRestoreDisplayMode"), 1);
    EXPECT_EQ(fake.windowMode, 0);
    EXPECT_FALSE(shellState.fullscreen);
    expectAllTornDown();
}

TEST_F(MainLoopTest, EscapeAndF8InOnePassSwitchFirstThenEnd)
{
    fakeScriptKeyDown(vkF8);
    fakeScriptKeyDown(vkEscape);
    fakeScriptEmptyQueue();
    fakeScriptOther();  // never reached
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fake.script.size(), 1u);
    EXPECT_EQ(fake.swapCount, 0);
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 2);
    EXPECT_EQ(fakeCallCount("platformDestroyWindow"), 2);
    // The new window is the one torn down at the end.
    EXPECT_LT(lastIndexOf("platformCreateWindow"), lastIndexOf("platformDestroyWindow"));
    expectAllTornDown();
}

TEST_F(MainLoopTest, ExitCodeIsTheQuitMessagesCode)
{
    fakeScriptEmptyQueue();
    EXPECT_EQ(runProgram(testProgramHooks), fakeScriptEndCode);
    expectAllTornDown();
}

TEST_F(MainLoopTest, FailedFirstOpenReturnsNonZero)
{
    fakeFail("platformCreateContext");
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), exitOpenFailed);
    EXPECT_NE(exitOpenFailed, 0);
    EXPECT_EQ(fake.pollCount, 0);
    ASSERT_EQ(fake.boxes.size(), 1u);
    expectAllTornDown();
}

// AddressSanitizer reserves its shadow memory as address space: no limit of it can be tested.
#if !defined(__SANITIZE_ADDRESS__)
// In a child of its own, whose sampler has no store yet: the address space is limited to what
// the process already uses and a little more, far below the store's size. Exits 0 when the
// program ends as an open failure, with the one message and everything torn down.
void runWithoutMemoryForTheStore()
{
    limitAddressSpaceToCurrentAnd(8 << 20);
    fakeScriptClose();
    ProgramOptions options;
    options.threads = 1;
    if (runProgram(testProgramHooks, options) != exitOpenFailed)
        std::exit(5);
    if (fake.boxes.size() != 1 || fake.boxes[0].caption != "Vexlar: Error" ||
        fake.boxes[0].text.rfind("no memory for the sample store (", 0) != 0)
        std::exit(6);
    if (fake.pollCount != 0 || setupSceneCount != 0 || fake.windowExists || fake.contextExists)
        std::exit(7);
    std::exit(0);
}

TEST_F(MainLoopTest, NoMemoryForTheSampleStoreEndsAsAFailedOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runWithoutMemoryForTheStore(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(MainLoopTest, FailedClassRegistrationReturnsNonZero)
{
    fakeFail("platformRegisterClass");
    EXPECT_NE(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 0);
    EXPECT_EQ(fake.pollCount, 0);
}

TEST_F(MainLoopTest, NoToTheFullScreenQuestionEndsWithZero)
{
    fakeFail("platformChangeDisplayMode");
    fake.answers.push_back(answerNo);
    fakeScriptKeyPress(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptOther();  // never reached
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fake.script.size(), 1u);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_TRUE(fake.boxes[0].yesNo);
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 1);
    EXPECT_EQ(fakeCallCount("platformDestroyWindow"), 1);
    expectAllTornDown();
}

TEST_F(MainLoopTest, FailedReopenAfterF8ReturnsNonZeroWithoutSecondTearDown)
{
    fakeFail("platformMakeCurrent", 2);
    fakeScriptKeyPress(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptOther();  // never reached
    EXPECT_EQ(runProgram(testProgramHooks), exitOpenFailed);
    EXPECT_EQ(fake.script.size(), 1u);
    // One close for the switch, one inside the failed open; the message is the last word.
    EXPECT_EQ(fakeCallCount("platformUnregisterClass"), 2);
    EXPECT_EQ(fakeCallCount("platformDestroyWindow"), 2);
    EXPECT_EQ(fake.calls.back(), "platformMessageBox");
    expectAllTornDown();
}

TEST_F(MainLoopTest, WithoutDisplayNothingElseIsTried)
{
    fake.hasDisplay = false;
    testing::internal::CaptureStderr();
    int status = runProgram(testProgramHooks);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0], "platformHasDisplay");
    EXPECT_NE(printed.find("display"), std::string::npos);
    EXPECT_EQ(printed.find('\n'), printed.size() - 1);  // one line
}

TEST_F(MainLoopTest, KeyTappedBetweenTwoPassesIsStillActedOn)
{
    // Press and release both waiting in one drain of the queue.
    fakeScriptKeyDown(vkF8);
    fakeScriptKeyUp(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 2);
}

TEST_F(MainLoopTest, TappedKeyIsSeenByOnePassOnly)
{
    // Escape tapped while minimised: the pass ignores it, and it is not down any more later.
    fakeScriptMinimise();
    fakeScriptKeyDown(vkEscape);
    fakeScriptKeyUp(vkEscape);
    fakeScriptEmptyQueue();
    fakeScriptRestore();
    fakeScriptEmptyQueue();
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_TRUE(fake.script.empty());
    EXPECT_EQ(fake.swapCount, 1);
}

TEST_F(MainLoopTest, SettingsSurviveTheSwitchAndTheSceneIsBuiltAgain)
{
    SettingsScope settings(renderer.settings, 4, 16);
    fakeScriptKeyPress(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks), 0);
    EXPECT_EQ(renderer.settings.gridStep, 16);
    EXPECT_EQ(renderer.settings.resolutionIndex, 4);
    EXPECT_EQ(setupSceneCount, 2);
}

// --trace-size is the size of the first frame and stays across the switch; the store is
// sized for it before the first frame, and L steps down to the table's largest row.
TEST_F(MainLoopTest, TraceSizeOfTheOptionsHoldsFromTheStartAndAcrossTheSwitch)
{
    ProgramOptions options;
    options.threads = 1;
    options.traceSize = Resolution{1366, 768};
    fakeScriptEmptyQueue();
    fakeScriptKeyPress(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks, options), 0);
    EXPECT_EQ(renderer.settings.traceWidth, 1366);
    EXPECT_EQ(renderer.settings.traceHeight, 768);
    EXPECT_EQ(sampleStoreOf(sampler).capacity, 1366 * 768);
    EXPECT_EQ(sampleStoreOf(sampler).traceWidth, 1366);
    windowState.keyDown['L'] = true;
    applyKeyCommands(renderer, windowState);
    EXPECT_EQ(renderer.settings.traceWidth, 1024);
    EXPECT_EQ(renderer.settings.traceHeight, 768);
    selectTraceSize(renderer.settings, resolutionTable[startResolutionIndex]);
    renderer.traceCapacity = sampleCapacity;
}

// --fullscreen desktop: F8 opens the full screen over the display at its size, and F8 again
// the framed window at 640 x 480.
TEST_F(MainLoopTest, DesktopFullScreenOfTheOptionsCoversTheDisplayAndComesBack)
{
    ProgramOptions options;
    options.threads = 1;
    options.fullscreenDesktop = true;
    fakeScriptEmptyQueue();
    fakeScriptKeyPress(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptKeyPress(vkF8);
    fakeScriptEmptyQueue();
    fakeScriptClose();
    EXPECT_EQ(runProgram(testProgramHooks, options), 0);
    EXPECT_EQ(fakeCallCount("platformCreateWindow"), 3);
    EXPECT_EQ(fakeCallCount("platformChangeDisplayMode"), 0);
    EXPECT_EQ(fakeCallCount("platformDesktopSize"), 1);
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(fake.windowMode, 0);
    EXPECT_EQ(fake.windowClientWidth, 640);
    EXPECT_EQ(fake.windowClientHeight, 480);
}

// VEXLAR_THREADS chooses the sampling threads; every hardware thread is the default, and a
// value that is no count from 1 to 256 is named in one line on stderr, then the default used.
TEST(SamplingThreadsWanted, FromTheEnvironmentOrEveryHardwareThread)
{
    const int all = hardwareThreadCount();
    ASSERT_GE(all, 1);
    struct Case {
        const char* value;  // null: not set
        int threads;
        bool refused;
    };
    const Case cases[] = {
        {nullptr, all, false}, {"1", 1, false},    {"3", 3, false},    {"256", 256, false},
        {"0", all, true},      {"257", all, true}, {"-2", all, true},  {"4x", all, true},
        {"", all, true},       {" 4", all, true},  {"99999999999", all, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        if (c.value)
            setenv(threadsVariable, c.value, 1);
        else
            unsetenv(threadsVariable);
        testing::internal::CaptureStderr();
        EXPECT_EQ(samplingThreadsWanted(), c.threads);
        std::string said = testing::internal::GetCapturedStderr();
        if (c.refused) {
            EXPECT_EQ(said, std::string("Vexlar: VEXLAR_THREADS=\"") + c.value + "\" ignored (" +
                                messageText(Message::threadCountRule) + "); sampling on " +
                                std::to_string(all) + (all == 1 ? " thread\n" : " threads\n"));
        } else {
            EXPECT_EQ(said, "");
        }
    }
    unsetenv(threadsVariable);
}

// On one processor (taskset, a container) the refusal names one thread, in the singular.
TEST(SamplingThreadsWanted, OneProcessorIsOneThread)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        first++;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    setenv(threadsVariable, "abc", 1);
    testing::internal::CaptureStderr();
    const int threads = samplingThreadsWanted();
    std::string said = testing::internal::GetCapturedStderr();
    unsetenv(threadsVariable);
    sched_setaffinity(0, sizeof allowed, &allowed);
    EXPECT_EQ(threads, 1);
    EXPECT_EQ(said, std::string("Vexlar: VEXLAR_THREADS=\"abc\" ignored (") +
                        messageText(Message::threadCountRule) + "); sampling on 1 thread\n");
}

// VEXLAR_DRAW chooses the drawing path; without it, or with any other value than mesh or
// image (named in one line on stderr), the renderer's choice holds: the image on Mesa's
// software rasteriser.
TEST(DrawingPathWanted, FromTheEnvironmentOrTheRenderersChoice)
{
    std::string reason;
    ASSERT_TRUE(makeTestContext(640, 480, reason)) << reason;
    renderer.hooks = testProgramHooks;
    renderer.scene = &scene;
    renderer.sampler = &sampler;
    struct Case {
        const char* value;  // null: not set
        DrawingPath path;
        bool refused;
    };
    const Case cases[] = {
        {nullptr, imagePath, false}, {"mesh", meshPath, false}, {"image", imagePath, false},
        {"", imagePath, true},       {"MESH", imagePath, true}, {"mesh,image", imagePath, true},
        {"gl", imagePath, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        if (c.value)
            setenv(drawVariable, c.value, 1);
        else
            unsetenv(drawVariable);
        testing::internal::CaptureStderr();
        requestDrawingPathOfEnvironment();
        std::string said = testing::internal::GetCapturedStderr();
        setUpRenderingContext(renderer, windowState, 640, 480);
        EXPECT_EQ(renderer.pathInForce, c.path);
        endRenderingContext(renderer);
        if (c.refused)
            EXPECT_EQ(said, std::string("Vexlar: VEXLAR_DRAW=\"") + c.value + "\" ignored (" +
                                messageText(Message::drawingPathRule) +
                                "); drawing by the path that suits the renderer\n");
        else
            EXPECT_EQ(said, "");
    }
    unsetenv(drawVariable);
    requestAutomaticDrawingPath(renderer);
}

namespace {

// Runs two frames and a close with the options and the environment variable set to value
// (null: unset); what the program said on stderr, and whether the frames were pipelined.
struct PipelineRun {
    std::string said;
    bool pipelined;
};

bool pipelinedAtFrame = false;

PipelineRun runWithPipelineVariable(const char* value, const ProgramOptions& options)
{
    if (value)
        setenv(pipelineVariable, value, 1);
    else
        unsetenv(pipelineVariable);
    pipelinedAtFrame = false;
    animateSceneHook = [] { pipelinedAtFrame = renderer.frameThread != nullptr; };
    fakeScriptEmptyQueue(2);
    fakeScriptClose();
    testing::internal::CaptureStderr();
    EXPECT_EQ(runProgram(testProgramHooks, options), 0);
    PipelineRun run{testing::internal::GetCapturedStderr(), pipelinedAtFrame};
    unsetenv(pipelineVariable);
    EXPECT_EQ(renderer.frameThread, nullptr);  // ended with the program
    return run;
}

}  // namespace

// VEXLAR_PIPELINE=0 runs the frames one after the other, 1 or nothing in a pipeline; any other
// value is named in one line and the frames are pipelined. --no-pipeline wins, and the variable
// is then not read.
TEST_F(MainLoopTest, PipelineFromTheOptionOrTheEnvironment)
{
    struct Case {
        const char* value;
        bool option;
        bool pipelined;
        bool refused;
    };
    const Case cases[] = {
        {nullptr, false, true, false}, {"1", false, true, false},  {"0", false, false, false},
        {"", false, true, true},       {"yes", false, true, true}, {"00", false, true, true},
        {nullptr, true, false, false}, {"1", true, false, false},  {"abc", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.value ? c.value : "(not set)")
                                          << (c.option ? " with --no-pipeline" : ""));
        fakeReset();
        shellState = ShellState();
        windowState = WindowState();
        ProgramOptions options;
        options.noPipeline = c.option;
        const PipelineRun run = runWithPipelineVariable(c.value, options);
        EXPECT_EQ(run.pipelined, c.pipelined);
        if (c.refused)
            EXPECT_EQ(run.said, std::string("Vexlar: VEXLAR_PIPELINE=\"") + c.value +
                                    "\" ignored (the pipeline is 0 or 1); the frames in a "
                                    "pipeline\n");
        else
            EXPECT_EQ(run.said, "");
    }
}

// The image path's single quad is rasterised on the calling thread (LP_NUM_THREADS=0) unless
// the mesh path is asked for, by --draw or VEXLAR_DRAW, or the user set the variable.
TEST_F(MainLoopTest, DriverThreadsChosenForTheImagePathOnly)
{
    struct Case {
        const char* driverThreads;  // as the user set it; null: not set
        const char* drawVariableValue;
        bool drawGiven;
        DrawingPath draw;
        const char* expected;  // null: still unset
    };
    const Case cases[] = {
        {nullptr, nullptr, false, meshPath, "0"},  {nullptr, "image", false, meshPath, "0"},
        {nullptr, nullptr, true, imagePath, "0"},  {nullptr, "mesh", false, meshPath, nullptr},
        {nullptr, nullptr, true, meshPath, nullptr}, {"6", nullptr, false, meshPath, "6"},
        {"", "image", false, meshPath, ""},
    };
    const char* before = std::getenv(driverThreadsVariable);
    const std::string kept = before ? before : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.driverThreads ? c.driverThreads : "(not set)")
                                          << " / " << (c.drawVariableValue ? c.drawVariableValue : "-")
                                          << (c.drawGiven ? " --draw" : ""));
        fakeReset();
        shellState = ShellState();
        windowState = WindowState();
        if (c.driverThreads)
            setenv(driverThreadsVariable, c.driverThreads, 1);
        else
            unsetenv(driverThreadsVariable);
        if (c.drawVariableValue)
            setenv(drawVariable, c.drawVariableValue, 1);
        else
            unsetenv(drawVariable);
        ProgramOptions options;
        options.drawGiven = c.drawGiven;
        options.draw = c.draw;
        fakeScriptEmptyQueue();
        fakeScriptClose();
        EXPECT_EQ(runProgram(testProgramHooks, options), 0);
        const char* now = std::getenv(driverThreadsVariable);
        if (c.expected)
            EXPECT_STREQ(now, c.expected);
        else
            EXPECT_EQ(now, nullptr);
    }
    unsetenv(drawVariable);
    requestAutomaticDrawingPath(renderer);
    if (before)
        setenv(driverThreadsVariable, kept.c_str(), 1);
    else
        unsetenv(driverThreadsVariable);
}
