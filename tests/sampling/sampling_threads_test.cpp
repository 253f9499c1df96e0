// sampling_threads_test.cpp -- the sampling threads and the end of the process
#include <gtest/gtest.h>

#include <cstdlib>

#include "sampling/sampling.h"

// exit() may come from anywhere while the threads sleep between frames (Xlib's handler of a
// lost display calls it): the process must end with exit's status, not by std::terminate.
TEST(SamplingThreadsDeathTest, ExitWhileTheThreadsRunEndsWithItsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!startSamplingThreads(4))
                std::exit(2);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}
