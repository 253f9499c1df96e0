// grid.cpp -- adaptive sampling: rays at the coarse grid, refined where neighbours disagree
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "internal.h"
#include "sampling/sampling.h"

// A row of grid points' signatures is read four cells at a time, up to this many entries
// past its last point: the last group of a row is read from a copy (findSplitCells), so that
// no read goes into a row that another thread may be writing.
constexpr int signatureReach = 4;

static inline bool cornersAgree(const Sample* c00, const Sample* c10, const Sample* c11,
                                const Sample* c01)
{
    return c00->signature == c10->signature && c10->signature == c01->signature &&
           c01->signature == c11->signature;
}

// ---- Pass 1 ----

// The traced Samples of a row's grid points, in count slots from firstSlot on, entered at
// their pixels.
static void commitGridRow(SamplingWorker& worker, int row, int gridStep, int firstSlot,
                          int count)
{
    SampleStore& store = *worker.store;
    const uint64_t frame = static_cast<uint64_t>(store.frame) << 32;
    uint64_t* __restrict entries = &store.pixelEntry[pixelIndex(store, 0, row)];
    const Sample* __restrict samples = &store.pool[firstSlot];
    int32_t* __restrict positions = &store.vertexPositions[firstSlot * positionComponents];
    float* __restrict colours = &store.vertexColours[firstSlot * colourComponents];
    std::memset(&store.traced[firstSlot], 1, static_cast<size_t>(count));
    // Pass 2 compares the signatures side by side only where cells have more than one pixel.
    if (gridStep > 1) {
        const FrameShare& share = *worker.share;
        uint32_t* __restrict signatures =
            &share.gridSignatures[static_cast<size_t>(row / gridStep) *
                                  static_cast<size_t>(share.gridSignatureRow)];
        for (int k = 0; k < count; k++)
            signatures[k] = samples[k].signature;
    }
    for (int k = 0; k < count; k++) {
        positions[k * positionComponents] = k * gridStep;
        positions[k * positionComponents + 1] = row;
        colours[k * colourComponents] = samples[k].colour.x;
        colours[k * colourComponents + 1] = samples[k].colour.y;
        colours[k * colourComponents + 2] = samples[k].colour.z;
        entries[k * gridStep] = frame | static_cast<uint32_t>(firstSlot + k);
    }
    worker.samplesMade += count;
}

// Pass 1 over one row of grid points, left to right. It runs right after the reset and meets
// each grid point once, so no point can hold a Sample yet: traceGridPoint's look-up is
// skipped. The row's points are traced together, as packets of rays, straight into their
// slots.
void traceGridRow(SamplingWorker& worker, int row, int gridStep)
{
    const Camera& view = *worker.view;
    const int points = (view.traceWidth + gridStep - 1) / gridStep;
    const int firstSlot = takeSlots(worker, points);
    constexpr int chunk = 64;
    int32_t columns[chunk];
    int32_t rows[chunk];
    for (int32_t& r : rows)
        r = row;
    for (int first = 0; first < points; first += chunk) {
        const int count = points - first < chunk ? points - first : chunk;
        for (int k = 0; k < count; k++)
            columns[k] = (first + k) * gridStep;
        tracePixels(worker.tracing, view, count, columns, rows,
                    &worker.store->pool[firstSlot + first]);
    }
    worker.tracing.counters.primaryRays += points;
    commitGridRow(worker, row, gridStep, firstSlot, points);
}

// ---- Pass 2 ----
//
// A run of cells is examined in two sweeps. The first plans every point its cells will make
// and traces their rays, level by level: every cell of one size makes its step (decides its
// midpoints and centre), the rays of all of them are traced together, and the quarters whose
// corners disagree are the next level's cells. It leaves a record of each step. The second
// walks the records depth first, as the rules order the Samples, and gives each planned point
// its slot, its vertex and its place in the pixel map, so that they come in the order of
// creation whatever the order of the rays. A midpoint shared by two cells of one size is
// planned by the first of them in the level's order, which is also the first to reach it
// depth first.
//
// A point of the run is referred to by its slot, or while it is only planned by pendingBit and
// its index among the planned points: traced ones count up from 0, so that a level's rays
// fill their Samples side by side, interpolated ones down from the top. Until the walk makes
// them, the pixel map holds the planned points so: a run is alone with its pixels
// (workers.cpp), and the walk makes every point it planned, so no one else reads them.
constexpr uint32_t pendingBit = 0x80000000u;

// A subdivided cell's step: the nine points of the cell, row by row (c00, top, c10, left,
// centre, right, c01, bottom, c11), the new ones it makes itself in the order it makes them,
// and its split quarters, whose steps follow each other in the next level from firstSplit on.
struct Step {
    int column, row;
    uint32_t points[9];
    uint32_t made[5];
    int madeCount;
    unsigned split;  // bit q for quarter q: top left, top right, bottom left, bottom right
    int firstSplit;
};

// The corners c00, c10, c11, c01 of each quarter in the nine points, and where its corner c00
// lies in the cell, in half sizes of the cell.
constexpr int quarterCorners[4][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}};
constexpr int quarterAt[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// A worker's plan of a run, sized for the largest run when the worker is made: a run of at
// most runWidth trace pixels of cells of at most maxSampledGridStep, or one cell (subdivideCell).
struct Plan {
    SampleStore* store = nullptr;  // the store its slots are in
    std::unique_ptr<Sample[]> samples;  // a traced point's once its ray is traced
    std::unique_ptr<int32_t[]> columns;
    std::unique_ptr<int32_t[]> rows;
    std::unique_ptr<int32_t[]> pixels;  // pixel indices
    std::unique_ptr<uint32_t[]> slots;  // once the walk made them
    uint32_t tracedCount = 0;
    uint32_t interpolatedFrom = 0;  // the lowest index of an interpolated point
    std::unique_ptr<Step[]> steps;
    int stepCount = 0;
    std::unique_ptr<uint64_t[]> splitCells;  // the run's cells whose corners disagree, as bits
};

constexpr size_t planPoints =
    static_cast<size_t>(runWidth + 1) * static_cast<size_t>(maxSampledGridStep + 1);
constexpr size_t planCellWords = (runWidth + 63) / 64;

Plan* newPlan()
{
    std::unique_ptr<Plan> plan(new (std::nothrow) Plan);
    if (!plan)
        return nullptr;
    plan->samples.reset(new (std::nothrow) Sample[planPoints]);
    plan->columns.reset(new (std::nothrow) int32_t[planPoints]);
    plan->rows.reset(new (std::nothrow) int32_t[planPoints]);
    plan->pixels.reset(new (std::nothrow) int32_t[planPoints]);
    plan->slots.reset(new (std::nothrow) uint32_t[planPoints]);
    plan->steps.reset(new (std::nothrow) Step[planPoints]);
    plan->splitCells.reset(new (std::nothrow) uint64_t[planCellWords]);
    if (!plan->samples || !plan->columns || !plan->rows || !plan->pixels || !plan->slots ||
        !plan->steps || !plan->splitCells)
        return nullptr;
    return plan.release();
}

void PlanRelease::operator()(Plan* plan) const
{
    delete plan;
}

// The worker's plan emptied, in the store, for every point of a region of that many pixels (at
// most planPoints), and as many cells (at most runWidth).
static Plan& emptyPlan(SamplingWorker& worker, size_t cells)
{
    Plan& plan = *worker.plan;
    plan.store = worker.store;
    plan.tracedCount = 0;
    plan.interpolatedFrom = static_cast<uint32_t>(planPoints);
    plan.stepCount = 0;
    const size_t words = (cells + 63) / 64;
    for (size_t w = 0; w < words; w++)
        plan.splitCells[w] = 0;
    return plan;
}

static inline const Sample& sampleOf(const Plan& plan, uint32_t point)
{
    return (point & pendingBit) == 0 ? plan.store->pool[point]
                                     : plan.samples[point & ~pendingBit];
}

static inline uint32_t slotOf(const Plan& plan, uint32_t point)
{
    return (point & pendingBit) == 0 ? point : plan.slots[point & ~pendingBit];
}

// Plans the steps of a level, cells of that size: each step's midpoints, in the order of the
// edges, and its centre. A midpoint is the point made or planned there (by the cell across
// the edge), or planned now, and then made by this step: interpolated when the edge's ends saw
// the same thing, else traced. The centre lies inside the cell, where no other cell makes
// Samples. What is written is held in locals, apart from everything it could be taken to alias.
static void planLevel(Plan& plan, int levelStart, int levelEnd, int size)
{
    Sample* __restrict samples = plan.samples.get();
    int32_t* __restrict columns = plan.columns.get();
    int32_t* __restrict rows = plan.rows.get();
    int32_t* __restrict pixels = plan.pixels.get();
    Step* __restrict steps = plan.steps.get();
    const SampleStore& store = *plan.store;
    const Sample* __restrict pool = store.pool;
    uint64_t* __restrict entries = store.pixelEntry;
    const int width = store.traceWidth;
    const uint64_t frame = static_cast<uint64_t>(store.frame) << 32;
    uint32_t traced = plan.tracedCount;
    uint32_t interpolated = plan.interpolatedFrom;
    auto sampleOfPoint = [&](uint32_t point) -> const Sample& {
        return (point & pendingBit) == 0 ? pool[point] : samples[point & ~pendingBit];
    };
    auto planPoint = [&](Step& step, uint32_t index, int pixel, int column, int row) {
        columns[index] = column;
        rows[index] = row;
        pixels[index] = pixel;
        const uint32_t point = pendingBit | index;
        entries[pixel] = frame | point;
        step.made[step.madeCount++] = point;
        return point;
    };
    auto planMidpoint = [&](Step& step, int which, int first, int second, int column, int row) {
        const int pixel = column + row * width;
        const uint64_t entry = entries[pixel];
        if ((entry & 0xffffffff00000000u) == frame) {
            step.points[which] = static_cast<uint32_t>(entry);
            return;
        }
        const Sample& a = sampleOfPoint(step.points[first]);
        const Sample& b = sampleOfPoint(step.points[second]);
        if (a.signature != b.signature) {
            step.points[which] = planPoint(step, traced++, pixel, column, row);
            return;
        }
        const uint32_t index = --interpolated;
        samples[index] = Sample{a.signature, scale(add(a.colour, b.colour), 0.5f)};
        step.points[which] = planPoint(step, index, pixel, column, row);
    };
    const int h = size / 2;
    for (int i = levelStart; i < levelEnd; i++) {
        Step& step = steps[i];
        const int column = step.column;
        const int row = step.row;
        planMidpoint(step, 1, 0, 2, column + h, row);
        planMidpoint(step, 5, 2, 8, column + size, row + h);
        planMidpoint(step, 7, 6, 8, column + h, row + size);
        planMidpoint(step, 3, 0, 6, column, row + h);
        step.points[4] = planPoint(step, traced++, column + h + (row + h) * width, column + h,
                                   row + h);
    }
    plan.tracedCount = traced;
    plan.interpolatedFrom = interpolated;
}

// The quarters of a step whose corners disagree, as bits.
static unsigned splitQuarters(const Plan& plan, const Step& step)
{
    uint32_t signature[9];
    for (int p = 0; p < 9; p++)
        signature[p] = sampleOf(plan, step.points[p]).signature;
    unsigned split = 0;
    for (int q = 0; q < 4; q++) {
        const int* c = quarterCorners[q];
        const uint32_t s = signature[c[0]];
        if ((s ^ signature[c[1]]) | (s ^ signature[c[2]]) | (s ^ signature[c[3]]))
            split |= 1u << q;
    }
    return split;
}

static void addStep(Plan& plan, int column, int row, uint32_t c00, uint32_t c10, uint32_t c11,
                    uint32_t c01)
{
    Step& step = plan.steps[static_cast<size_t>(plan.stepCount++)];
    step.column = column;
    step.row = row;
    step.points[0] = c00;
    step.points[2] = c10;
    step.points[8] = c11;
    step.points[6] = c01;
    step.madeCount = 0;
    step.split = 0;
    step.firstSplit = 0;
}

// The first sweep, from the steps of plan.steps, cells of that size whose corners disagree.
static void traceAhead(SamplingWorker& worker, Plan& plan, int size)
{
    for (int levelStart = 0; levelStart < plan.stepCount && size > 1; size /= 2) {
        const int levelEnd = plan.stepCount;
        const uint32_t raysStart = plan.tracedCount;
        const int h = size / 2;
        planLevel(plan, levelStart, levelEnd, size);
        const int rays = static_cast<int>(plan.tracedCount - raysStart);
        tracePixels(worker.tracing, *worker.view, rays, &plan.columns[raysStart],
                    &plan.rows[raysStart], &plan.samples[raysStart]);
        worker.tracing.counters.primaryRays += rays;
        if (h == 1)
            return;
        for (int i = levelStart; i < levelEnd; i++) {
            Step& step = plan.steps[static_cast<size_t>(i)];
            step.firstSplit = plan.stepCount;
            step.split = splitQuarters(plan, step);
            for (int q = 0; q < 4; q++) {
                if ((step.split & (1u << q)) == 0)
                    continue;
                const int* c = quarterCorners[q];
                addStep(plan, step.column + quarterAt[q][0] * h, step.row + quarterAt[q][1] * h,
                        step.points[c[0]], step.points[c[1]], step.points[c[2]],
                        step.points[c[3]]);
            }
        }
        levelStart = levelEnd;
    }
}

// The second sweep over a step: the points it makes, in their order, and then its quarters
// in order, a quad for each that is not split.
static void walkStep(SamplingWorker& worker, Plan& plan, const Step& step)
{
    const int made = step.madeCount;
    if (made > 0) {
        const SampleStore& store = *worker.store;
        Sample* __restrict pool = store.pool;
        uint8_t* __restrict traced = store.traced;
        int32_t* __restrict positions = store.vertexPositions;
        float* __restrict colours = store.vertexColours;
        uint64_t* __restrict entries = store.pixelEntry;
        const uint64_t frame = static_cast<uint64_t>(store.frame) << 32;
        const Sample* __restrict samples = plan.samples.get();
        const int32_t* __restrict columns = plan.columns.get();
        const int32_t* __restrict rows = plan.rows.get();
        const int32_t* __restrict pixels = plan.pixels.get();
        uint32_t* __restrict slots = plan.slots.get();
        const uint32_t tracedCount = plan.tracedCount;
        // Sampling alone the slots come one after the other; with several threads the run of
        // slots may end on the way.
        for (int k = 0; k < made; k++) {
            const uint32_t index = step.made[k] & ~pendingBit;
            const uint32_t slot = takeSlot(worker);
            slots[index] = slot;
            std::memcpy(&pool[slot], &samples[index], sizeof(Sample));
            const int32_t position[positionComponents] = {columns[index], rows[index]};
            std::memcpy(&positions[slot * positionComponents], position, sizeof position);
            std::memcpy(&colours[slot * colourComponents], &samples[index].colour, sizeof(Vec3));
            entries[pixels[index]] = frame | slot;
            traced[slot] = index < tracedCount ? 1 : 0;
        }
        worker.samplesMade += made;
    }
    uint32_t slot[9];
    if (step.split != 15)
        for (int p = 0; p < 9; p++)
            slot[p] = slotOf(plan, step.points[p]);
    int next = step.firstSplit;
    for (int q = 0; q < 4; q++) {
        if ((step.split & (1u << q)) != 0) {
            walkStep(worker, plan, plan.steps[static_cast<size_t>(next++)]);
            continue;
        }
        const int* c = quarterCorners[q];
        emitQuadOfSlots(worker, slot[c[0]], slot[c[1]], slot[c[2]], slot[c[3]]);
    }
}

// The quads of count cells side by side whose corners agree, their upper corners in slots
// from top on, their lower ones from bottom on.
static void emitUniformCells(SamplingWorker& worker, uint32_t top, uint32_t bottom, int count)
{
    while (count > 0) {
        if (worker.quadCount == worker.quadRoom)
            handOverQuads(worker);
        const int room = (worker.quadRoom - worker.quadCount) / cornersPerQuad;
        const int n = count < room ? count : room;
        // A quad's four corners, one cell to the right of the one before.
        typedef uint32_t Corners __attribute__((vector_size(16)));
        Corners corners = {top, top + 1, bottom + 1, bottom};
        uint32_t* quad = worker.quads + worker.quadCount;
        for (int j = 0; j < n; j++, quad += cornersPerQuad) {
            std::memcpy(quad, &corners, sizeof corners);
            corners += 1;
        }
        worker.quadCount += n * cornersPerQuad;
        top += static_cast<uint32_t>(n);
        bottom += static_cast<uint32_t>(n);
        count -= n;
    }
}

// A cell of size 1, or one whose corners agree, becomes a quad; any other is split into
// quarters, examined depth first.
void subdivideCell(SamplingWorker& worker, int column, int row, int size)
{
    SampleStore& store = *worker.store;
    const Sample* c00 = sampleAt(store, column, row);
    const Sample* c10 = sampleAt(store, column + size, row);
    const Sample* c11 = sampleAt(store, column + size, row + size);
    const Sample* c01 = sampleAt(store, column, row + size);
    if (size == 1 || cornersAgree(c00, c10, c11, c01)) {
        emitQuad(worker, c00, c10, c11, c01);
        return;
    }
    Plan& plan = emptyPlan(worker, 1);
    addStep(plan, column, row, vertexOf(store, c00), vertexOf(store, c10), vertexOf(store, c11),
            vertexOf(store, c01));
    traceAhead(worker, plan, size);
    walkStep(worker, plan, plan.steps[0]);
}

void traceGridPoint(SamplingWorker& worker, int column, int row)
{
    if (sampleAt(*worker.store, column, row) != nullptr)
        return;
    Sample* sample = takeSample(worker);
    const int32_t c = column;
    const int32_t r = row;
    tracePixels(worker.tracing, *worker.view, 1, &c, &r, sample);
    worker.tracing.counters.primaryRays++;
    commitSample(worker, column, row, sample, true);
}

// Whether the cells k to k + 3 from upper and lower on disagree, as bits.
static inline unsigned splitOfFour(const uint32_t* upper, const uint32_t* lower, int k)
{
    const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k));
    const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k + 1));
    const __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k));
    const __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k + 1));
    const __m128i agree = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(u0, u1),
                                                      _mm_cmpeq_epi32(u1, l0)),
                                        _mm_cmpeq_epi32(l0, l1));
    return static_cast<unsigned>(~_mm_movemask_ps(_mm_castsi128_ps(agree))) & 15u;
}

// The cells from the grid point at first on whose corners disagree, as bits set in split:
// four at a time, from the rows of signatures above and below them. A row holds cells + 1
// signatures from there; the last four cells, whose reads would go past them, are read from
// copies.
static void findSplitCells(const uint32_t* upper, const uint32_t* lower, int cells,
                           uint64_t* split)
{
    int k = 0;
    for (; k + signatureReach <= cells; k += 4)
        split[static_cast<size_t>(k) >> 6] |= static_cast<uint64_t>(splitOfFour(upper, lower, k))
                                              << (k & 63);
    if (k == cells)
        return;
    uint32_t upperEnd[2 * signatureReach] = {};
    uint32_t lowerEnd[2 * signatureReach] = {};
    std::memcpy(upperEnd, upper + k, sizeof(uint32_t) * static_cast<size_t>(cells - k + 1));
    std::memcpy(lowerEnd, lower + k, sizeof(uint32_t) * static_cast<size_t>(cells - k + 1));
    const unsigned held = (1u << (cells - k)) - 1;
    split[static_cast<size_t>(k) >> 6] |=
        static_cast<uint64_t>(splitOfFour(upperEnd, lowerEnd, 0) & held) << (k & 63);
}

// Pass 2 over the cells of one row that start at firstColumn up to endColumn. Every corner is
// a grid point of pass 1, found in its row's slots; most cells' corners agree, and their quad
// is made here.
void examineCellRun(SamplingWorker& worker, int row, int firstColumn, int endColumn,
                    int gridStep)
{
    if (firstColumn >= endColumn)
        return;
    const int cells = (endColumn - firstColumn + gridStep - 1) / gridStep;
    const size_t gridRow = static_cast<size_t>(row / gridStep);
    const int firstCell = firstColumn / gridStep;
    // The grid points' slots, as pass 1 entered them in the pixel map: a row's come in a row.
    const SampleStore& store = *worker.store;
    const uint32_t top = static_cast<uint32_t>(store.pixelEntry[pixelIndex(store, 0, row)]) +
                         static_cast<uint32_t>(firstCell);
    const uint32_t bottom =
        static_cast<uint32_t>(store.pixelEntry[pixelIndex(store, 0, row + gridStep)]) +
        static_cast<uint32_t>(firstCell);
    Plan& plan = emptyPlan(worker, static_cast<size_t>(cells));
    if (gridStep > 1) {
        const FrameShare& share = *worker.share;
        const uint32_t* signatures =
            &share.gridSignatures[gridRow * static_cast<size_t>(share.gridSignatureRow) +
                                  static_cast<size_t>(firstCell)];
        findSplitCells(signatures, signatures + share.gridSignatureRow, cells,
                       plan.splitCells.get());
        for (size_t w = 0; 64 * w < static_cast<size_t>(cells); w++)
            for (uint64_t bits = plan.splitCells[w]; bits != 0; bits &= bits - 1) {
                const uint32_t k = static_cast<uint32_t>(64 * w + __builtin_ctzll(bits));
                addStep(plan, firstColumn + static_cast<int>(k) * gridStep, row, top + k,
                        top + k + 1, bottom + k + 1, bottom + k);
            }
        traceAhead(worker, plan, gridStep);
    }
    int next = 0;
    // The quads of the cells whose corners agree, between the split ones.
    int done = 0;
    for (size_t w = 0; 64 * w < static_cast<size_t>(cells); w++)
        for (uint64_t bits = plan.splitCells[w]; bits != 0; bits &= bits - 1) {
            const int k = static_cast<int>(64 * w) + __builtin_ctzll(bits);
            emitUniformCells(worker, top + static_cast<uint32_t>(done),
                             bottom + static_cast<uint32_t>(done), k - done);
            walkStep(worker, plan, plan.steps[static_cast<size_t>(next++)]);
            done = k + 1;
        }
    emitUniformCells(worker, top + static_cast<uint32_t>(done),
                     bottom + static_cast<uint32_t>(done), cells - done);
}

SamplingWorker& beginSampling(Sampler& sampler, const Scene& scene, const Camera& view)
{
    SamplingWorker& worker = sampler.callingWorker;
    resetSampleStore(sampler.store, sampler.share, view.traceWidth);
    beginWorkerFrame(worker, sampler.store, sampler.share, scene, view, true);
    // Its caller prepares the objects, and the tracer asks them: no packed scene of an
    // earlier frame may stand in for them.
    worker.tracing.packed = nullptr;
    return worker;
}

void endSampling(SamplingWorker& worker)
{
    endWorkerFrame(worker);
    completeStore(*worker.store, *worker.share, worker.samplesMade, &worker);
}

// Both passes on the calling thread: grid rows in order, then the cells row by row, so that
// the slots and quads come in the order the Samples and cells are made. A row of cells wider
// than a run (never at the table's sizes) is examined run by run, left to right, which makes
// the same Samples in the same order.
static void sampleAlone(SamplingWorker& worker, const Camera& view, int gridStep)
{
    for (int row = 0; row < view.traceHeight; row += gridStep)
        traceGridRow(worker, row, gridStep);
    const int cellsEnd = view.traceWidth - gridStep;
    const int runSpan = runCellsFor(gridStep) * gridStep;
    for (int row = 0; row < view.traceHeight - gridStep; row += gridStep)
        for (int first = 0; first < cellsEnd; first += runSpan)
            examineCellRun(worker, row, first, first + runSpan < cellsEnd ? first + runSpan
                                                                         : cellsEnd,
                           gridStep);
}

// Whether the sampler's arrays hold a frame of the view at the grid step.
static bool frameFits(const Sampler& sampler, const Camera& view, int gridStep)
{
    return sampler.callingWorker.plan != nullptr && gridStep >= 1 && gridStep <= maxSampledGridStep && view.traceWidth >= 0 &&
           view.traceHeight >= 0 && view.traceWidth <= maxSampledSide &&
           view.traceHeight <= maxSampledSide &&
           static_cast<long>(view.traceWidth) * view.traceHeight <= sampler.store.capacity;
}

void traceFrame(Sampler& sampler, const Scene& scene, const Camera& view, int gridStep,
                RayCounters& counts)
{
    counts = RayCounters();
    if (sampler.store.pool == nullptr)
        return;
    // A frame larger than the store and its plans were sized for is left empty.
    if (!frameFits(sampler, view, gridStep)) {
        resetSampleStore(sampler.store, sampler.share, view.traceWidth);
        return;
    }
    const bool alone = samplingThreadCount() == 1;
    SamplingWorker& worker = beginSampling(sampler, scene, view);
    for (uint32_t i = 0; i < scene.objectCount; i++)
        scene.objects[i]->prepareFrame(view);
    FrameShare& share = sampler.share;
    const PackedScene* packed =
        packScene(*share.packed, scene, view) ? share.packed.get() : nullptr;
    worker.tracing.packed = packed;
    share.gridSignatureRow = (view.traceWidth + gridStep - 1) / gridStep;
    if (alone) {
        sampleAlone(worker, view, gridStep);
        endSampling(worker);
        counts = worker.tracing.counters;
    } else {
        sampleOnThreads(sampler, scene, view, gridStep, packed, counts);
    }
}

const PackedScene* framePackedScene(const Sampler& sampler)
{
    return sampler.callingWorker.tracing.packed;
}
