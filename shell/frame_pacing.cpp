// frame_pacing.cpp -- --max-fps: the main loop sleeps until the next frame is due
#include <algorithm>
#include <cstdint>

#include "platform.h"
#include "quit_signals.h"
#include "shell_internal.h"

// A quit signal is noticed within this, however long the frames are apart.
constexpr uint32_t longestSleepMs = 50;
constexpr int msPerSecond = 1000;

// Milliseconds from a schedule's start to its frame number framesDue, rounded up, so that no
// frame comes early.
static uint32_t dueAfter(int framesDue, int maxFps)
{
    return static_cast<uint32_t>((framesDue * msPerSecond + maxFps - 1) / maxFps);
}

static void sleepUntil(uint32_t due)
{
    for (;;) {
        // Unsigned differences stay right across the wrap of the tick counter.
        int32_t early = static_cast<int32_t>(due - platformTicks());
        if (early <= 0 || quitSignalPending())
            return;
        platformSleep(std::min(static_cast<uint32_t>(early), longestSleepMs));
    }
}

void waitForFrameDue(FramePacing& pacing)
{
    if (pacing.maxFps <= 0)
        return;
    uint32_t now = platformTicks();
    if (pacing.started) {
        // After a whole second the count starts again from its end: the same schedule.
        if (++pacing.framesDue == pacing.maxFps) {
            pacing.start += msPerSecond;
            pacing.framesDue = 0;
        }
        uint32_t due = pacing.start + dueAfter(pacing.framesDue, pacing.maxFps);
        int32_t late = static_cast<int32_t>(now - due);
        if (late <= 0) {
            sleepUntil(due);
            return;
        }
        if (static_cast<uint32_t>(late) < dueAfter(1, pacing.maxFps))
            return;
    }
    pacing.started = true;
    pacing.start = now;
    pacing.framesDue = 0;
}
