// workers.cpp -- the sampling threads: made once, asleep between frames, sharing out both
// passes of a frame with dynamic load balancing
//
// Pass 1 hands out rows of grid points. Pass 2 hands out runs of cells, a run being up to
// runWidth trace pixels of one row of cells. Two runs next to each other (left and right, or
// above and below) share an edge, where either may make the Samples of the edge's midpoints;
// so the runs are coloured like a chessboard and done in two rounds, each colour in its own,
// with the threads meeting in between. Runs of one colour touch only at grid points, which
// pass 1 made. Whichever run makes a shared midpoint, it is the same Sample, since it depends
// only on the edge's two ends; so are the quads, since they depend only on Samples.
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "sampling/internal.h"
#include "sampling/sampling.h"

namespace {

// Trace pixels across one run of cells: wide enough to keep the hand-out cheap, narrow enough
// that silhouettes and shadow borders spread over many runs.
constexpr int runWidth = 64;
// Waits of a thread at a meeting point are spun this often before it sleeps: a frame's
// meetings are short, the time between frames is not.
constexpr int meetingSpins = 4000;

inline void pauseBriefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A 32-bit word that threads sleep on until it changes, through the kernel's futex: what the
// word holds is read and written as an atomic, the kernel only parks and wakes the sleepers.
struct Signal {
    std::atomic<uint32_t> value{0};
    std::atomic<int> sleepers{0};
};

uint32_t* futexWord(Signal& signal)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex is 32 bits");
    return reinterpret_cast<uint32_t*>(&signal.value);
}

// Returns once the value differs from seen.
void sleepWhileUnchanged(Signal& signal, uint32_t seen)
{
    signal.sleepers.fetch_add(1, std::memory_order_seq_cst);
    while (signal.value.load(std::memory_order_seq_cst) == seen)
        syscall(SYS_futex, futexWord(signal), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    signal.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void changeAndWake(Signal& signal, uint32_t value)
{
    signal.value.store(value, std::memory_order_seq_cst);
    if (signal.sleepers.load(std::memory_order_seq_cst) > 0)
        syscall(SYS_futex, futexWord(signal), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Where the threads of a frame wait for each other.
struct Meeting {
    std::atomic<int> arrived{0};
    Signal round;
    int threads = 1;
};

void meet(Meeting& meeting)
{
    const uint32_t round = meeting.round.value.load(std::memory_order_acquire);
    if (meeting.arrived.fetch_add(1, std::memory_order_acq_rel) + 1 == meeting.threads) {
        meeting.arrived.store(0, std::memory_order_relaxed);
        changeAndWake(meeting.round, round + 1);
        return;
    }
    for (int spin = 0; spin < meetingSpins; spin++) {
        if (meeting.round.value.load(std::memory_order_acquire) != round)
            return;
        pauseBriefly();
    }
    sleepWhileUnchanged(meeting.round, round);
}

// What every thread of a frame reads, set by the calling thread before it wakes the others.
// With a job, the threads run its phases instead of sampling.
struct FramePlan {
    const ThreadJob* job = nullptr;
    const Camera* view = nullptr;
    int gridStep = 1;
    int gridRows = 0;      // rows of grid points, for pass 1
    int cellRows = 0;      // rows of cells, for pass 2
    int cellsEnd = 0;      // cells start left of this column
    int runCells = 1;      // cells in a run
    int runsPerRow = 0;
    int pairsPerRow = 0;   // runs of one colour in a row, at most
    std::atomic<int> nextRow{0};
    std::atomic<int> nextPair[2];
};

struct Pool {
    std::vector<std::thread> threads;
    std::unique_ptr<SamplingWorker[]> own;      // the workers of the pool's threads
    std::unique_ptr<uint32_t[]> quadBatches;   // every worker's batch, the calling one's too
    std::vector<SamplingWorker*> workers;       // the calling thread's first
    Signal frameSignal;
    std::atomic<bool> stopping{false};
    Meeting meeting;
    FramePlan plan;
};

// Never destroyed: the process may end by exit() from anywhere (Xlib's handler of a lost
// display calls it) while the threads still run or sleep, and destroying a std::thread that
// was not joined calls std::terminate. Whatever is left ends with the process.
Pool& pool = *new Pool;
int threadCount = 1;

void planFrame(FramePlan& plan, const Camera& view, int gridStep)
{
    plan.view = &view;
    plan.gridStep = gridStep;
    plan.gridRows = (view.traceHeight + gridStep - 1) / gridStep;
    const int cellColumns = view.traceWidth > gridStep
                                ? (view.traceWidth - gridStep + gridStep - 1) / gridStep
                                : 0;
    plan.cellRows = view.traceHeight > gridStep
                        ? (view.traceHeight - gridStep + gridStep - 1) / gridStep
                        : 0;
    plan.cellsEnd = view.traceWidth - gridStep;
    plan.runCells = runWidth / gridStep > 0 ? runWidth / gridStep : 1;
    plan.runsPerRow = (cellColumns + plan.runCells - 1) / plan.runCells;
    plan.pairsPerRow = (plan.runsPerRow + 1) / 2;
    plan.nextRow.store(0, std::memory_order_relaxed);
    plan.nextPair[0].store(0, std::memory_order_relaxed);
    plan.nextPair[1].store(0, std::memory_order_relaxed);
}

// The runs of one colour, handed out row of cells by row of cells.
void examineRunsOfColour(SamplingWorker& worker, FramePlan& plan, int colour)
{
    const int pairs = plan.cellRows * plan.pairsPerRow;
    const int step = plan.gridStep;
    for (;;) {
        const int item = plan.nextPair[colour].fetch_add(1, std::memory_order_relaxed);
        if (item >= pairs)
            return;
        const int cellRow = item / plan.pairsPerRow;
        const int run = 2 * (item % plan.pairsPerRow) + ((cellRow + colour) & 1);
        if (run >= plan.runsPerRow)
            continue;
        const int first = run * plan.runCells * step;
        const int end = first + plan.runCells * step;
        examineCellRun(worker, cellRow * step, first, end < plan.cellsEnd ? end : plan.cellsEnd,
                       step);
    }
}

// One thread's share of a frame: rows of grid points while there are any, then runs of cells
// of each colour, meeting the other threads after each pass and between the colours.
void sampleShare(SamplingWorker& worker)
{
    FramePlan& plan = pool.plan;
    for (;;) {
        const int row = plan.nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= plan.gridRows)
            break;
        traceGridRow(worker, row * plan.gridStep, plan.gridStep);
    }
    meet(pool.meeting);
    examineRunsOfColour(worker, plan, 0);
    meet(pool.meeting);
    examineRunsOfColour(worker, plan, 1);
    endWorkerFrame(worker);
}

// Every phase of the job on this thread, meeting the others after each. The job is a copy:
// once the last meeting is over the caller may return and end the job's record.
void jobShare(const ThreadJob job, int thread)
{
    for (int phase = 0; phase < job.phases; phase++) {
        job.run(job.data, phase, thread, threadCount);
        meet(pool.meeting);
    }
}

void workerLoop(SamplingWorker* worker, int thread)
{
    uint32_t seen = 0;
    for (;;) {
        sleepWhileUnchanged(pool.frameSignal, seen);
        seen = pool.frameSignal.value.load(std::memory_order_acquire);
        if (pool.stopping.load(std::memory_order_acquire))
            return;
        if (pool.plan.job != nullptr) {
            jobShare(*pool.plan.job, thread);
            continue;
        }
        sampleShare(*worker);
        meet(pool.meeting);
    }
}

}  // namespace

int hardwareThreadCount()
{
    // The processors this process may run on, which a container or taskset may limit.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

bool parseThreadCount(const char* text, int& count)
{
    if (text == nullptr || *text == '\0')
        return false;
    int value = 0;
    for (const char* c = text; *c != '\0'; c++) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
        if (value > maxSamplingThreads)
            return false;
    }
    if (value < 1)
        return false;
    count = value;
    return true;
}

int samplingThreadCount()
{
    return threadCount;
}

void stopSamplingThreads()
{
    if (!pool.threads.empty()) {
        pool.stopping.store(true, std::memory_order_release);
        changeAndWake(pool.frameSignal, pool.frameSignal.value.load() + 1);
        for (std::thread& thread : pool.threads)
            thread.join();
    }
    pool.threads.clear();
    pool.workers.clear();
    pool.own.reset();
    pool.stopping.store(false, std::memory_order_relaxed);
    // New threads start from a signal no frame has given yet.
    pool.frameSignal.value.store(0, std::memory_order_relaxed);
    callingWorker.quadBatch = nullptr;
    pool.quadBatches.reset();
    threadCount = 1;
}

bool startSamplingThreads(int count)
{
    stopSamplingThreads();
    if (count <= 1)
        return count == 1;
    if (count > maxSamplingThreads)
        count = maxSamplingThreads;
    const size_t batch = static_cast<size_t>(quadBatchSize) * cornersPerQuad;
    pool.own.reset(new SamplingWorker[static_cast<size_t>(count - 1)]);
    pool.quadBatches.reset(new uint32_t[batch * static_cast<size_t>(count)]);
    pool.workers.push_back(&callingWorker);
    callingWorker.quadBatch = pool.quadBatches.get();
    for (int i = 1; i < count; i++) {
        SamplingWorker* worker = &pool.own[static_cast<size_t>(i - 1)];
        worker->quadBatch = pool.quadBatches.get() + batch * static_cast<size_t>(i);
        pool.workers.push_back(worker);
    }
    pool.meeting.threads = count;
    try {
        for (int i = 1; i < count; i++)
            pool.threads.emplace_back(workerLoop, pool.workers[static_cast<size_t>(i)], i);
    } catch (const std::system_error&) {
        pool.meeting.threads = static_cast<int>(pool.threads.size()) + 1;
        stopSamplingThreads();
        return false;
    }
    threadCount = count;
    return true;
}

void forgetShadowCaches()
{
    forgetShadowCache(callingWorker.tracing);
    for (SamplingWorker* worker : pool.workers)
        forgetShadowCache(worker->tracing);
}

void runOnSamplingThreads(const ThreadJob& job)
{
    if (threadCount == 1) {
        for (int phase = 0; phase < job.phases; phase++)
            job.run(job.data, phase, 0, 1);
        return;
    }
    pool.plan.job = &job;
    changeAndWake(pool.frameSignal, pool.frameSignal.value.load() + 1);
    jobShare(job, 0);
    pool.plan.job = nullptr;
}

void sampleOnThreads(const Camera& view, int gridStep, const TraceScene* scene,
                     RayCounters& counts)
{
    planFrame(pool.plan, view, gridStep);
    for (size_t i = 1; i < pool.workers.size(); i++) {
        beginWorkerFrame(*pool.workers[i], view, false);
        pool.workers[i]->tracing.scene = scene;
    }
    changeAndWake(pool.frameSignal, pool.frameSignal.value.load() + 1);
    sampleShare(callingWorker);
    meet(pool.meeting);

    int samples = 0;
    for (SamplingWorker* worker : pool.workers) {
        addRayCounters(counts, worker->tracing.counters);
        samples += worker->samplesMade;
    }
    completeStore(samples, nullptr);
}
