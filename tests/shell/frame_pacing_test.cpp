// frame_pacing_test.cpp -- --max-fps, --vsync and --threads in the main loop, driven through
// the scripted platform and its clock
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/shell/shell_fixture.h"

namespace {

class FramePacingTest : public ShellTest {
protected:
    // Runs count frames, then a close request, with the options.
    static int runFrames(int count, const ProgramOptions& options)
    {
        fakeScriptEmptyQueue(count);
        fakeScriptClose();
        return runProgram(testProgramHooks, options);
    }

    // A frame, then switches F8 switches with a frame after each, with --vsync; what the
    // program wrote on stderr.
    static std::string runWithVsync(int switches)
    {
        ProgramOptions options;
        options.vsync = true;
        fakeScriptEmptyQueue();
        for (int i = 0; i < switches; i++) {
            fakeScriptKeyPress(vkF8);
            fakeScriptEmptyQueue();
        }
        fakeScriptClose();
        testing::internal::CaptureStderr();
        EXPECT_EQ(runProgram(testProgramHooks, options), 0);
        return testing::internal::GetCapturedStderr();
    }

    static ProgramOptions maxFps(int rate)
    {
        ProgramOptions options;
        options.maxFps = rate;
        return options;
    }
};

TEST_F(FramePacingTest, WithoutALimitFramesFollowEachOtherWithoutSleeping)
{
    EXPECT_EQ(runFrames(5, ProgramOptions()), 0);
    EXPECT_EQ(fake.swapCount, 5);
    EXPECT_EQ(fakeCallCount("platformSleep"), 0);
    EXPECT_EQ(fake.ticks, 0u);
}

// Frame k is due ceil(k * 1000 / N) ms after the first: never early, and the rounding never
// adds up, so that every N frames take exactly a second.
TEST_F(FramePacingTest, FramesComeNoFasterThanTheRateAndKeepItExactly)
{
    for (int rate : {1, 7, 30, 60, 144, 1000}) {
        SCOPED_TRACE(rate);
        fakeReset();
        fake.ticks = 5000;
        // Two seconds of frames, or as many as keep the test quick.
        const int frames = std::min(2 * rate + 1, 301);
        EXPECT_EQ(runFrames(frames, maxFps(rate)), 0);
        ASSERT_EQ(static_cast<int>(fake.swapTicks.size()), frames);
        for (int k = 0; k < frames; k++) {
            uint32_t due = 5000u + static_cast<uint32_t>((k * 1000 + rate - 1) / rate);
            ASSERT_EQ(fake.swapTicks[k], due) << "frame " << k;
        }
        // Asleep, never spinning: each wait is slept in a few slices, none longer than 50 ms,
        // and the clock is read once per slice.
        uint64_t slept = 0;
        for (uint32_t s : fake.sleeps) {
            EXPECT_GE(s, 1u);
            EXPECT_LE(s, 50u);
            slept += s;
        }
        EXPECT_EQ(slept, fake.swapTicks.back() - 5000u);
        EXPECT_LE(fakeCallCount("platformTicks"), 4 * frames + fakeCallCount("platformSleep"));
    }
}

TEST_F(FramePacingTest, SlowFramesAreNotHeldBackFurther)
{
    // Each frame takes 40 ms of the clock, more than the 33.3 ms a frame of 30 a second has.
    animateSceneHook = [] { fake.ticks += 40; };
    EXPECT_EQ(runFrames(10, maxFps(30)), 0);
    EXPECT_EQ(fakeCallCount("platformSleep"), 0);
    ASSERT_EQ(fake.swapCount, 10);
    for (int k = 1; k < 10; k++)
        EXPECT_EQ(fake.swapTicks[k] - fake.swapTicks[k - 1], 40u);
}

// After a hold-up (a box, a slow frame) the frames go on at the rate from then on, with no
// burst to make up for the frames that were missed. One after the other, the third frame step
// samples the third frame; in a pipeline it is sampled ahead, in the second step, whose swap
// the hold-up then delays.
TEST_F(FramePacingTest, AHoldUpIsFollowedByFramesAtTheRateWithoutABurst)
{
    for (bool pipelined : {false, true}) {
        SCOPED_TRACE(pipelined ? "in a pipeline" : "one after the other");
        fake.swapTicks.clear();
        fake.swapCount = 0;
        // The third frame takes 400 ms; the frames after it keep 50 ms apart (20 a second).
        static int frame = 0;
        frame = 0;
        animateSceneHook = [] {
            if (++frame == 3)
                fake.ticks += 400;
        };
        ProgramOptions options = maxFps(20);
        options.noPipeline = !pipelined;
        EXPECT_EQ(runFrames(8, options), 0);
        ASSERT_EQ(fake.swapCount, 8);
        const int late = pipelined ? 1 : 2;
        EXPECT_EQ(fake.swapTicks[late] - fake.swapTicks[late - 1], 450u);
        EXPECT_EQ(fake.swapTicks[late + 1], fake.swapTicks[late]);  // late already: at once
        for (int k = late + 2; k < 8; k++)
            EXPECT_EQ(fake.swapTicks[k] - fake.swapTicks[k - 1], 50u) << "frame " << k;
    }
}

TEST_F(FramePacingTest, TheRateHoldsAcrossTheWrapOfTheTickCounter)
{
    fake.ticks = 0xFFFFFFFFu - 120u;
    EXPECT_EQ(runFrames(11, maxFps(25)), 0);
    ASSERT_EQ(fake.swapCount, 11);
    for (int k = 1; k < 11; k++)
        EXPECT_EQ(static_cast<uint32_t>(fake.swapTicks[k] - fake.swapTicks[k - 1]), 40u)
            << "frame " << k;
}

TEST_F(FramePacingTest, VsyncAsksEveryNewContextForASwapIntervalOfOne)
{
    EXPECT_EQ(runWithVsync(1), "");
    EXPECT_EQ(fakeCallCount("platformSetSwapInterval"), 2);
    EXPECT_EQ(fake.swapInterval, 1);
    // Asked once the context is current, before the window shows its first frame.
    int ask = fakeCallIndex("platformSetSwapInterval");
    EXPECT_GT(ask, fakeCallIndex("platformMakeCurrent"));
    EXPECT_LT(ask, fakeCallIndex("platformShowWindow"));
}

TEST_F(FramePacingTest, VsyncRefusedByTheDriverIsToldOnceAndTheProgramGoesOn)
{
    fakeFail("platformSetSwapInterval");
    EXPECT_EQ(runWithVsync(2), "Vexlar: --vsync: the OpenGL driver offers no swap interval "
                               "here; frames are not kept in step with the display\n");
    EXPECT_EQ(fakeCallCount("platformSetSwapInterval"), 3);
    EXPECT_EQ(fake.swapCount, 3);
}

TEST_F(FramePacingTest, WithoutVsyncTheSwapIntervalIsLeftToThePlatform)
{
    EXPECT_EQ(runFrames(2, ProgramOptions()), 0);
    EXPECT_EQ(fakeCallCount("platformSetSwapInterval"), 0);
}

// --threads wins over VEXLAR_THREADS, which is then not even read: a bad value says nothing.
TEST_F(FramePacingTest, ThreadsOptionComesBeforeTheVariable)
{
    static int seen = 0;
    seen = 0;
    setupSceneHook = [] { seen = samplingThreadCount(); };
    setenv(threadsVariable, "abc", 1);
    ProgramOptions options;
    options.threads = 3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runFrames(1, options), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(seen, 3);
    setenv(threadsVariable, "2", 1);
    EXPECT_EQ(runFrames(1, ProgramOptions()), 0);
    EXPECT_EQ(seen, 2);
    unsetenv(threadsVariable);
}

}  // namespace
