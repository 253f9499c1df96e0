// pool_cost.cpp -- what the sampling threads cost a frame whatever its work: wall-clock time of
// frames with no rays (a trace grid of no pixels: the threads are woken, meet and are handed
// nothing) and of a job of two empty phases (as the image path's fill runs on them), on a
// range of thread counts, with a pause between frames as the drawing leaves.
//
//   pool_cost [--frames N] [--pause-us U] [--threads LIST]
//
// Prints a table: thread count, then median and 90th percentile in microseconds of the empty
// frame, of the empty job, and of the two one after the other as a frame of the programs has
// them. A benchmark, not a test: it judges nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sampling/sampling.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void emptyPhase(void*, int, int, int) {}

struct Figures {
    std::vector<double> frame, job, both;
};

Figures measure(int threads, int frames, int pauseMicroseconds)
{
    Figures figures;
    if (!startSamplingThreads(threads)) {
        std::fprintf(stderr, "pool_cost: could not start %d threads\n", threads);
        std::exit(1);
    }
    Camera nothing = {};
    const ThreadJob job = {emptyPhase, nullptr, 2};
    for (int k = 0; k < frames; k++) {
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds));
        RayCounters counts;
        Clock::time_point start = Clock::now();
        traceFrame(sampler, scene, nothing, 4, counts);
        const double frame = microsecondsSince(start);
        start = Clock::now();
        runOnSamplingThreads(job);
        const double jobTime = microsecondsSince(start);
        figures.frame.push_back(frame);
        figures.job.push_back(jobTime);
        figures.both.push_back(frame + jobTime);
    }
    stopSamplingThreads();
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = 1000;
    int pause = 2000;
    std::vector<int> counts = {1, 2, 4, 8, 12, hardwareThreadCount()};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--pause-us") == 0) {
            pause = std::max(0, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            counts.clear();
            std::string list = argv[i + 1];
            for (size_t start = 0; start < list.size();) {
                size_t end = list.find(',', start);
                if (end == std::string::npos)
                    end = list.size();
                counts.push_back(std::max(1, std::atoi(list.substr(start, end - start).c_str())));
                start = end + 1;
            }
        } else {
            std::fprintf(stderr, "usage: pool_cost [--frames N] [--pause-us U] [--threads LIST]\n");
            return 2;
        }
    }
    if (!allocateSampleStore(sampler, 1)) {
        std::fprintf(stderr, "pool_cost: no memory for the sample store\n");
        return 1;
    }
    std::printf("threads  frame us p50 / p90   job us p50 / p90   both us p50 / p90\n");
    for (int threads : counts) {
        const Figures f = measure(threads, frames, pause);
        std::printf("%7d  %8.1f / %7.1f  %8.1f / %7.1f  %8.1f / %7.1f\n", threads,
                    percentile(f.frame, 50), percentile(f.frame, 90), percentile(f.job, 50),
                    percentile(f.job, 90), percentile(f.both, 50), percentile(f.both, 90));
    }
    return 0;
}
