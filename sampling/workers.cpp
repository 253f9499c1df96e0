// workers.cpp -- the sampling threads: made once, asleep between frames, taking the pieces of
// a frame's two passes, and of the jobs between frames, as each becomes free
//
// A frame is a list of pieces handed out in order: rows of grid points for pass 1, then runs
// of cells, a run being up to runWidth trace pixels of one row of cells. Two runs next to each
// other (left and right, or above and below) share an edge, where either may make the Samples
// of the edge's midpoints; so the runs are coloured like a chessboard, all of one colour handed
// out before the other's. A piece waits only for the pieces it needs: a run, for its row of
// cells' two rows of grid points; a run of the second colour, also for its four neighbours.
// Runs of one colour touch only at grid points. (At the table's trace sizes a run is a whole
// row of cells, and the colours are the even and the odd rows.) Whichever run makes a shared
// midpoint, it is the same Sample, since it depends only on the edge's two ends; so are the
// quads, since they depend only on Samples.
//
// No thread waits for the others to arrive: the calling thread hands the work out and takes
// pieces itself, a thread woken late finds what is left or nothing, and the frame ends when
// every piece is done and every thread that took part has handed over its quads. A thread
// that runs out of work spins a short while for the next before it sleeps, each on a word of
// its own, where the last wait after work of that kind (a frame or a job) was that short; the
// calling thread wakes two, and each thread woken wakes two more.
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "internal.h"
#include "sampling/sampling.h"

namespace {

// How long a thread out of work looks for more before it sleeps: longer than the drawing takes
// to hand out the fill after a frame, short enough to leave the processors to the rasteriser's
// threads soon after. It spins only where the next work came that soon the time before.
constexpr std::chrono::microseconds spinBeforeSleep(50);
// The work that pays for waking one more thread, in rays and Samples of the frame before
// (about 50 microseconds of one thread's work): a smaller frame is left to fewer threads.
constexpr int workPerThread = 2000;
// Pauses a thread spins waiting for a piece it needs before it yields its processor to
// others (the one that holds the piece, perhaps).
constexpr int spinsBeforeYield = 2000;

inline void pauseBriefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

template <class Ready>
void waitUntil(Ready ready)
{
    for (int spin = 0; !ready(); spin++) {
        if (spin < spinsBeforeYield)
            pauseBriefly();
        else
            sched_yield();
    }
}

// Where a thread sleeps: a 32-bit word it parks on through the kernel's futex until the word
// changes, and whether it is parked (or about to be).
struct alignas(64) Bed {
    std::atomic<uint32_t> word{0};
    std::atomic<bool> asleep{false};
};

uint32_t* futexWord(Bed& bed)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex is 32 bits");
    return reinterpret_cast<uint32_t*>(&bed.word);
}

// What the frame's pieces are, set by the calling thread before it hands them out.
struct FramePlan {
    SampleStore* store = nullptr;
    FrameShare* share = nullptr;
    const Scene* scene = nullptr;
    const Camera* view = nullptr;
    const PackedScene* packed = nullptr;
    int gridStep = 1;
    int gridRows = 0;      // rows of grid points, for pass 1
    int cellRows = 0;      // rows of cells, for pass 2
    int cellsEnd = 0;      // cells start left of this column
    int runCells = 1;      // cells in a run
    int runsPerRow = 0;
    int pairsPerRow = 0;   // runs of one colour in a row, at most
};

// The work handed out, a frame's pieces or a job's shares (a share is a phase on behalf of one
// of the job's threads), and how far it has come. entry holds the work's number (the high
// half), whether it is closed to newcomers (bit 31) and how many threads joined it.
struct Work {
    const ThreadJob* job = nullptr;
    // Whether it is a job, and when it was handed out, for the threads' waits: written by
    // handOut; read by the threads after they see the work, perhaps already of the next.
    std::atomic<bool> isJob{false};
    std::atomic<int64_t> handedAt{0};  // steady clock, nanoseconds
    int jobThreads = 1;  // the thread numbers a job's phases run for: written with job
    FramePlan plan;
    int pieces = 0;
    std::atomic<int> participants{1};  // the threads woken for it, the calling one included
    std::atomic<int> nextPiece{0};
    std::atomic<int> donePieces{0};
    std::atomic<uint64_t> entry{0};
    std::atomic<int> finished{0};
};

constexpr uint64_t closedBit = static_cast<uint64_t>(1) << 31;
constexpr uint64_t joinedMask = closedBit - 1;

// The count of threads the frames are handed to, the calling one included, as the last frames
// measured it: each frame's sampling time per unit of work (a ray or a Sample) is kept, smoothed,
// by the count it ran on. Every probeInterval frames one frame tries a quarter fewer threads,
// and every second time a quarter more; the frames move to fewer where those are as fast
// (within fewerTolerance, or pacedFewerTolerance where the frames are paced), to more only
// where those are clearly faster.
struct ThreadChoice {
    std::vector<double> costByCount;  // by count; 0 where none was measured yet
    int chosen = 0;                   // 0 before the first frame
    int probing = 0;                  // the count this frame tries; 0 for none
    int frames = 0;                   // since the last probe
    bool probeMore = false;           // the next probe tries more threads
};

constexpr int probeInterval = 4;
constexpr double fewerTolerance = 1.05;
// Paced frames wait for their time anyway: fewer threads are taken while they are at most this
// much slower, for the processor time they save.
constexpr double pacedFewerTolerance = 2.0;
constexpr double moreGain = 0.9;
constexpr double costSmoothing = 0.3;  // the weight of a new measurement

struct Pool {
    std::vector<std::thread> threads;
    std::unique_ptr<SamplingWorker[]> own;      // the workers of the pool's threads
    std::unique_ptr<uint32_t[]> quadBatches;   // every worker's batch, the calling one's too
    std::vector<SamplingWorker*> workers;       // the calling thread's first
    std::unique_ptr<Bed[]> beds;                // by thread number; 0, the calling one, unused
    std::unique_ptr<uint32_t[]> joined;         // by thread number: the last work it joined
    std::atomic<uint32_t> number{0};            // of the work handed out last
    std::atomic<bool> stopping{false};
    Work work;
    // The threads that sample a frame, the calling one included: written by
    // startSamplingThreads and stopSamplingThreads, while no work is handed out.
    int threadCount = 1;
    // The rays and Samples of the last frame sampled on several threads, for the next one's
    // share: written by the calling thread at the end of each such frame.
    int lastFrameWork = INT_MAX;
    // What the frames measured of the counts of threads they were handed to: written by the
    // calling thread at the end of each frame on several threads; emptied when threads start.
    ThreadChoice choice;
    // A thread out of work sleeps at once rather than spinning for the next: written by
    // setSamplingThreadsPaced, while no work is handed out.
    bool paced = false;
};

// Never destroyed: the process may end by exit() from anywhere (Xlib's handler of a lost
// display calls it) while the threads still run or sleep, and destroying a std::thread that
// was not joined calls std::terminate. Whatever is left ends with the process.
Pool& pool = *new Pool;

// The most threads a frame could use, the calling one included, by the work of the frame
// before: its pieces are much alike from one frame to the next.
int threadsFor(int work)
{
    const int paying = work / workPerThread + 1;
    return paying < pool.threadCount ? paying : pool.threadCount;
}

// The threads the next frame is handed to: the count chosen, or the one a probe tries.
int threadsForNextFrame()
{
    ThreadChoice& choice = pool.choice;
    const int most = threadsFor(pool.lastFrameWork);
    if (choice.chosen == 0 || choice.chosen > most)
        choice.chosen = most;
    choice.probing = 0;
    if (++choice.frames < probeInterval)
        return choice.chosen;
    choice.frames = 0;
    const int step = choice.chosen / 4 > 1 ? choice.chosen / 4 : 1;
    const int probe = choice.probeMore ? choice.chosen + step : choice.chosen - step;
    choice.probeMore = !choice.probeMore;
    if (probe >= 1 && probe <= most && probe != choice.chosen)
        choice.probing = probe;
    return choice.probing != 0 ? choice.probing : choice.chosen;
}

// A frame on count threads took cost seconds per unit of work.
void measureThreads(int count, double cost)
{
    ThreadChoice& choice = pool.choice;
    double& kept = choice.costByCount[static_cast<size_t>(count)];
    kept = kept == 0.0 ? cost : (1.0 - costSmoothing) * kept + costSmoothing * cost;
    if (choice.probing == 0)
        return;
    const double chosenCost = choice.costByCount[static_cast<size_t>(choice.chosen)];
    const double tolerance = pool.paced ? pacedFewerTolerance : fewerTolerance;
    if ((count < choice.chosen && kept <= chosenCost * tolerance) ||
        (count > choice.chosen && kept < chosenCost * moreGain))
        choice.chosen = count;
    choice.probing = 0;
}

void wake(int thread)
{
    Bed& bed = pool.beds[static_cast<size_t>(thread)];
    if (bed.asleep.load(std::memory_order_seq_cst)) {
        bed.word.fetch_add(1, std::memory_order_seq_cst);
        syscall(SYS_futex, futexWord(bed), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
}

// The threads woken for the work are woken two by two, each by the one before it in a tree.
void wakeChildren(int thread)
{
    const int participants = pool.work.participants.load(std::memory_order_relaxed);
    for (int child = 2 * thread + 1; child <= 2 * thread + 2; child++)
        if (child < participants && child < pool.threadCount)
            wake(child);
}

int64_t nanosecondsNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Returns the number of the next work after seen, spinning for up to spinning and then asleep.
uint32_t awaitWork(int thread, uint32_t seen, std::chrono::nanoseconds spinning)
{
    Bed& bed = pool.beds[static_cast<size_t>(thread)];
    const auto until = std::chrono::steady_clock::now() + spinning;
    for (int spin = 0;; spin++) {
        const uint32_t number = pool.number.load(std::memory_order_acquire);
        if (number != seen)
            return number;
        if ((spin & 63) == 63 && std::chrono::steady_clock::now() > until)
            break;
        pauseBriefly();
    }
    for (;;) {
        const uint32_t word = bed.word.load(std::memory_order_seq_cst);
        bed.asleep.store(true, std::memory_order_seq_cst);
        const uint32_t number = pool.number.load(std::memory_order_seq_cst);
        if (number != seen) {
            bed.asleep.store(false, std::memory_order_relaxed);
            return number;
        }
        syscall(SYS_futex, futexWord(bed), FUTEX_WAIT_PRIVATE, word, nullptr, nullptr, 0);
        bed.asleep.store(false, std::memory_order_relaxed);
    }
}

void planFrame(FramePlan& plan, SampleStore& store, FrameShare& share, const Scene& scene,
               const Camera& view, int gridStep, const PackedScene* packed)
{
    plan.store = &store;
    plan.share = &share;
    plan.scene = &scene;
    plan.view = &view;
    plan.packed = packed;
    plan.gridStep = gridStep;
    plan.gridRows = (view.traceHeight + gridStep - 1) / gridStep;
    const int cellColumns = view.traceWidth > gridStep
                                ? (view.traceWidth - gridStep + gridStep - 1) / gridStep
                                : 0;
    plan.cellRows = view.traceHeight > gridStep
                        ? (view.traceHeight - gridStep + gridStep - 1) / gridStep
                        : 0;
    plan.cellsEnd = view.traceWidth - gridStep;
    plan.runCells = runCellsFor(gridStep);
    plan.runsPerRow = (cellColumns + plan.runCells - 1) / plan.runCells;
    plan.pairsPerRow = (plan.runsPerRow + 1) / 2;
}

bool done(const std::atomic<uint32_t>& flag, uint32_t number)
{
    return flag.load(std::memory_order_acquire) == number;
}

// The run of a colour that a piece of pass 2 stands for, or false for none (a row's last pair
// may hold one run only).
bool runOfPiece(const FramePlan& plan, int piece, int colour, int& cellRow, int& run)
{
    cellRow = piece / plan.pairsPerRow;
    run = 2 * (piece % plan.pairsPerRow) + ((cellRow + colour) & 1);
    return run < plan.runsPerRow;
}

// Waits for what a run needs: its two rows of grid points, and for the second colour its
// neighbours of the first.
void awaitRunNeeds(const Work& work, int cellRow, int run, int colour, uint32_t number)
{
    const FramePlan& plan = work.plan;
    const FrameShare& share = *plan.share;
    waitUntil([&] {
        return done(share.rowDone[static_cast<size_t>(cellRow)], number) &&
               done(share.rowDone[static_cast<size_t>(cellRow + 1)], number);
    });
    if (colour == 0)
        return;
    const int neighbours[4][2] = {{cellRow, run - 1}, {cellRow, run + 1}, {cellRow - 1, run},
                                  {cellRow + 1, run}};
    for (const auto& n : neighbours) {
        if (n[0] < 0 || n[0] >= plan.cellRows || n[1] < 0 || n[1] >= plan.runsPerRow)
            continue;
        const std::atomic<uint32_t>& flag =
            share.runDone[static_cast<size_t>(n[0] * plan.runsPerRow + n[1])];
        waitUntil([&] { return done(flag, number); });
    }
}

void doFramePiece(SamplingWorker& worker, Work& work, int piece, uint32_t number)
{
    const FramePlan& plan = work.plan;
    const int step = plan.gridStep;
    if (piece < plan.gridRows) {
        traceGridRow(worker, piece * step, step);
        plan.share->rowDone[static_cast<size_t>(piece)].store(number, std::memory_order_release);
        return;
    }
    const int perColour = plan.cellRows * plan.pairsPerRow;
    const int colour = piece - plan.gridRows < perColour ? 0 : 1;
    int cellRow, run;
    if (!runOfPiece(plan, piece - plan.gridRows - colour * perColour, colour, cellRow, run))
        return;
    awaitRunNeeds(work, cellRow, run, colour, number);
    const int first = run * plan.runCells * step;
    const int end = first + plan.runCells * step;
    examineCellRun(worker, cellRow * step, first, end < plan.cellsEnd ? end : plan.cellsEnd, step);
    plan.share->runDone[static_cast<size_t>(cellRow * plan.runsPerRow + run)].store(
        number, std::memory_order_release);
}

// A share of a job: its phase for one of the job's threads, once every share of the phases
// before is done.
void doJobShare(const Work& work, int piece)
{
    const ThreadJob& job = *work.job;
    const int threads = work.jobThreads;
    const int phase = piece / threads;
    waitUntil([&] { return work.donePieces.load(std::memory_order_acquire) >= phase * threads; });
    job.run(job.data, phase, piece % threads, threads);
}

// Takes pieces of the work while there are any.
void takePieces(SamplingWorker* worker, Work& work, uint32_t number)
{
    for (;;) {
        const int piece = work.nextPiece.fetch_add(1, std::memory_order_relaxed);
        if (piece >= work.pieces)
            return;
        if (work.job != nullptr)
            doJobShare(work, piece);
        else
            doFramePiece(*worker, work, piece, number);
        work.donePieces.fetch_add(1, std::memory_order_acq_rel);
    }
}

// A pool thread's part in the work of that number, if it is still open to newcomers.
void takePart(int thread, uint32_t number)
{
    Work& work = pool.work;
    uint64_t entry = work.entry.load(std::memory_order_acquire);
    do {
        if ((entry >> 32) != number || (entry & closedBit) != 0)
            return;
    } while (!work.entry.compare_exchange_weak(entry, entry + 1, std::memory_order_acq_rel));
    pool.joined[static_cast<size_t>(thread)] = number;
    SamplingWorker* worker = pool.workers[static_cast<size_t>(thread)];
    if (work.job == nullptr) {
        beginWorkerFrame(*worker, *work.plan.store, *work.plan.share, *work.plan.scene,
                         *work.plan.view, false);
        worker->tracing.packed = work.plan.packed;
    }
    takePieces(worker, work, number);
    if (work.job == nullptr)
        endWorkerFrame(*worker);
    work.finished.fetch_add(1, std::memory_order_release);
}

// How long a thread out of work spins: as long as spinBeforeSleep where the last wait after
// work of the same kind was no longer (spinning would have caught it), else not at all.
std::chrono::nanoseconds spinFor(int64_t lastWait)
{
    if (pool.paced || lastWait > std::chrono::nanoseconds(spinBeforeSleep).count())
        return std::chrono::nanoseconds(0);
    return spinBeforeSleep;
}

// A thread starts from the work handed out before it was made, which is not its own. It
// keeps how long the next work took to come after a frame and after a job, each the last time,
// measured from when it ran out of work to when that work was handed out.
void threadLoop(int thread, uint32_t seen)
{
    int64_t waitAfter[2] = {0, 0};  // after a frame, after a job; nanoseconds
    for (;;) {
        const bool afterJob = pool.work.isJob.load(std::memory_order_relaxed);
        const int64_t idle = nanosecondsNow();
        seen = awaitWork(thread, seen, spinFor(waitAfter[afterJob]));
        const int64_t wait = pool.work.handedAt.load(std::memory_order_relaxed) - idle;
        waitAfter[afterJob] = wait > 0 ? wait : 0;
        if (pool.stopping.load(std::memory_order_acquire))
            return;
        wakeChildren(thread);
        takePart(thread, seen);
    }
}

// Hands the work out: its number, the pieces from the first, open to the threads woken for it.
uint32_t handOut(Work& work, int pieces, int participants)
{
    const uint32_t number = pool.number.load(std::memory_order_relaxed) + 1;
    work.pieces = pieces;
    work.participants.store(participants, std::memory_order_relaxed);
    work.nextPiece.store(0, std::memory_order_relaxed);
    work.donePieces.store(0, std::memory_order_relaxed);
    work.finished.store(0, std::memory_order_relaxed);
    work.isJob.store(work.job != nullptr, std::memory_order_relaxed);
    work.handedAt.store(nanosecondsNow(), std::memory_order_relaxed);
    work.entry.store(static_cast<uint64_t>(number) << 32, std::memory_order_relaxed);
    pool.number.store(number, std::memory_order_seq_cst);
    wakeChildren(0);
    return number;
}

// Takes pieces on the calling thread, then waits for the rest to be done and for every thread
// that joined to be finished with it; closes it to others.
void finishWork(SamplingWorker* worker, Work& work, uint32_t number)
{
    takePieces(worker, work, number);
    waitUntil([&] { return work.donePieces.load(std::memory_order_acquire) >= work.pieces; });
    const uint64_t entry = work.entry.fetch_or(closedBit, std::memory_order_acq_rel);
    const int joined = static_cast<int>(entry & joinedMask);
    waitUntil([&] { return work.finished.load(std::memory_order_acquire) >= joined; });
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
    return pool.threadCount;
}

int jobThreadCount()
{
    return pool.threadCount > 1 && pool.choice.chosen > 0 ? pool.choice.chosen : pool.threadCount;
}

void stopSamplingThreads()
{
    if (!pool.threads.empty()) {
        pool.stopping.store(true, std::memory_order_release);
        pool.work.participants.store(pool.threadCount, std::memory_order_relaxed);
        pool.number.store(pool.number.load() + 1, std::memory_order_seq_cst);
        for (int thread = 1; thread < pool.threadCount; thread++)
            wake(thread);
        for (std::thread& thread : pool.threads)
            thread.join();
    }
    pool.threads.clear();
    pool.workers.clear();
    pool.own.reset();
    pool.beds.reset();
    pool.joined.reset();
    pool.stopping.store(false, std::memory_order_relaxed);
    pool.work.participants.store(1, std::memory_order_relaxed);
    pool.quadBatches.reset();
    pool.threadCount = 1;
}

bool startSamplingThreads(int count)
{
    stopSamplingThreads();
    if (count <= 1)
        return count == 1;
    if (count > maxSamplingThreads)
        count = maxSamplingThreads;
    const size_t batch = static_cast<size_t>(quadBatchSize) * cornersPerQuad;
    const size_t threads = static_cast<size_t>(count);
    pool.own.reset(new SamplingWorker[threads - 1]);
    for (size_t i = 0; i + 1 < threads; i++) {
        pool.own[i].plan.reset(newPlan());
        if (pool.own[i].plan == nullptr) {
            pool.own.reset();
            return false;
        }
    }
    pool.quadBatches.reset(new uint32_t[batch * threads]);
    pool.beds.reset(new Bed[threads]);
    pool.joined.reset(new uint32_t[threads]());
    // Thread 0 is the calling thread, whose worker is its sampler's; batch 0 is its.
    pool.workers.push_back(nullptr);
    for (int i = 1; i < count; i++) {
        SamplingWorker* worker = &pool.own[static_cast<size_t>(i - 1)];
        worker->quadBatch = pool.quadBatches.get() + batch * static_cast<size_t>(i);
        pool.workers.push_back(worker);
    }
    pool.threadCount = count;
    pool.choice = ThreadChoice();
    pool.choice.costByCount.assign(threads + 1, 0.0);
    try {
        for (int i = 1; i < count; i++)
            pool.threads.emplace_back(threadLoop, i, pool.number.load(std::memory_order_relaxed));
    } catch (const std::system_error&) {
        pool.threadCount = static_cast<int>(pool.threads.size()) + 1;
        stopSamplingThreads();
        return false;
    }
    return true;
}

void forgetShadowCaches(Sampler& sampler)
{
    forgetShadowCache(sampler.callingWorker.tracing);
    for (SamplingWorker* worker : pool.workers)
        if (worker != nullptr)
            forgetShadowCache(worker->tracing);
}

void runOnSamplingThreads(const ThreadJob& job)
{
    if (pool.threadCount == 1) {
        for (int phase = 0; phase < job.phases; phase++)
            job.run(job.data, phase, 0, 1);
        return;
    }
    Work& work = pool.work;
    work.job = &job;
    // As many threads are woken as the frames pay for, and the job is shared among as many.
    work.jobThreads = jobThreadCount();
    const uint32_t number = handOut(work, job.phases * work.jobThreads, work.jobThreads);
    finishWork(nullptr, work, number);
    work.job = nullptr;
}

void sampleOnThreads(Sampler& sampler, const Scene& scene, const Camera& view, int gridStep,
                     const PackedScene* packed, RayCounters& counts)
{
    SamplingWorker& callingWorker = sampler.callingWorker;
    callingWorker.quadBatch = pool.quadBatches.get();
    beginWorkerFrame(callingWorker, sampler.store, sampler.share, scene, view, false);
    callingWorker.tracing.packed = packed;
    Work& work = pool.work;
    FramePlan& plan = work.plan;
    planFrame(plan, sampler.store, sampler.share, scene, view, gridStep, packed);
    const int pieces = plan.gridRows + 2 * plan.cellRows * plan.pairsPerRow;
    const int threads = threadsForNextFrame();
    const auto start = std::chrono::steady_clock::now();
    const uint32_t number = handOut(work, pieces, threads);
    finishWork(&callingWorker, work, number);
    endWorkerFrame(callingWorker);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    int samples = callingWorker.samplesMade;
    addRayCounters(counts, callingWorker.tracing.counters);
    for (int thread = 1; thread < pool.threadCount; thread++) {
        if (pool.joined[static_cast<size_t>(thread)] != number)
            continue;
        const SamplingWorker& worker = *pool.workers[static_cast<size_t>(thread)];
        addRayCounters(counts, worker.tracing.counters);
        samples += worker.samplesMade;
    }
    completeStore(sampler.store, sampler.share, samples, nullptr);
    pool.lastFrameWork = counts.raysTotal + samples;
    measureThreads(threads, took.count() / (pool.lastFrameWork + 1));
}

void setSamplingThreadsPaced(bool paced)
{
    pool.paced = paced;
}
