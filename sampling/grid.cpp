// grid.cpp -- adaptive sampling: rays at the coarse grid, refined where neighbours disagree
#include "sampling/internal.h"
#include "sampling/sampling.h"

SamplingWorker callingWorker;
TraceState& samplerTraceState = callingWorker.tracing;

// The frame's objects packed for the tracer, when they can be: read by every sampling thread.
static TraceScene* const frameScene = newTraceScene();

// Takes a slot for a pixel known to have no Sample, traces the primary ray through it along
// the unit direction and commits the result.
static Sample* traceNewSampleAlong(SamplingWorker& worker, int column, int row,
                                   const Vec3& direction)
{
    Sample* sample = takeSample(worker);
    Ray ray = primaryRay(worker.view->eye, direction);
    worker.tracing.counters.primaryRays++;
    traceRay(worker.tracing, ray, *sample, 0, column, row);
    commitSample(worker, column, row, sample, true);
    return sample;
}

static Sample* traceNewSample(SamplingWorker& worker, int column, int row)
{
    return traceNewSampleAlong(worker, column, row,
                               unitPixelDirection(*worker.view, column, row));
}

void traceGridPoint(SamplingWorker& worker, int column, int row)
{
    if (sampleAt(column, row) != nullptr)
        return;
    traceNewSample(worker, column, row);
}

// A cell's centre: the Sample there, traced now if the pixel has none yet.
static const Sample* centreSample(SamplingWorker& worker, int column, int row)
{
    const Sample* held = sampleAt(column, row);
    return held != nullptr ? held : traceNewSample(worker, column, row);
}

// The midpoint of an edge: reused if the neighbour across the edge made it already,
// interpolated when the edge's ends saw the same thing, traced otherwise.
static const Sample* makeMidpoint(SamplingWorker& worker, int column, int row,
                                  const Sample* first, const Sample* second)
{
    const Sample* held = sampleAt(column, row);
    if (held != nullptr)
        return held;
    if (first->signature != second->signature)
        return traceNewSample(worker, column, row);
    Sample* sample = takeSample(worker);
    sample->signature = first->signature;
    sample->colour = scale(add(first->colour, second->colour), 0.5f);
    commitSample(worker, column, row, sample, false);
    return sample;
}

// subdivideCell with the cell's corner Samples already in hand. A Sample never leaves its
// pixel within a frame, so the quarters get theirs from here instead of from the pixel map.
static inline bool cornersAgree(const Sample* c00, const Sample* c10, const Sample* c11,
                                const Sample* c01)
{
    return c00->signature == c10->signature && c10->signature == c01->signature &&
           c01->signature == c11->signature;
}

static void examineCell(SamplingWorker& worker, int column, int row, int size,
                        const Sample* c00, const Sample* c10, const Sample* c11,
                        const Sample* c01)
{
    if (size == 1 || cornersAgree(c00, c10, c11, c01)) {
        emitQuad(worker, c00, c10, c11, c01);
        return;
    }

    const int h = size / 2;
    const int farColumn = column + size;
    const int farRow = row + size;
    const Sample* top = makeMidpoint(worker, column + h, row, c00, c10);
    const Sample* right = makeMidpoint(worker, farColumn, row + h, c10, c11);
    const Sample* bottom = makeMidpoint(worker, column + h, farRow, c01, c11);
    const Sample* left = makeMidpoint(worker, column, row + h, c00, c01);
    const Sample* centre = centreSample(worker, column + h, row + h);

    if (h == 1) {
        // Quarters of one pixel are quads as they stand.
        emitQuad(worker, c00, top, centre, left);
        emitQuad(worker, top, c10, right, centre);
        emitQuad(worker, left, centre, bottom, c01);
        emitQuad(worker, centre, right, c11, bottom);
        return;
    }
    examineCell(worker, column, row, h, c00, top, centre, left);
    examineCell(worker, column + h, row, h, top, c10, right, centre);
    examineCell(worker, column, row + h, h, left, centre, bottom, c01);
    examineCell(worker, column + h, row + h, h, centre, right, c11, bottom);
}

// A cell of size 1, or one whose corners agree, becomes a quad; any other is split into
// quarters, examined depth first.
void subdivideCell(SamplingWorker& worker, int column, int row, int size)
{
    const int farColumn = column + size;
    const int farRow = row + size;
    examineCell(worker, column, row, size, sampleAt(column, row), sampleAt(farColumn, row),
                sampleAt(farColumn, farRow), sampleAt(column, farRow));
}

// Pass 1 over one row of grid points, left to right. It runs right after the reset and meets
// each grid point once, so no point can hold a Sample yet: traceGridPoint's look-up is
// skipped. The row's directions are worked out together first, so that their square roots
// and divisions do not stall the start of each ray.
void traceGridRow(SamplingWorker& worker, int row, int gridStep)
{
    const Camera& view = *worker.view;
    constexpr int chunk = 64;
    Vec3 directions[chunk];
    const int points = (view.traceWidth + gridStep - 1) / gridStep;
    for (int first = 0; first < points; first += chunk) {
        const int count = points - first < chunk ? points - first : chunk;
        unitPixelDirections(view, row, first * gridStep, gridStep, count, directions);
        for (int k = 0; k < count; k++)
            traceNewSampleAlong(worker, (first + k) * gridStep, row, directions[k]);
    }
}

// Pass 2 over the cells of one row that start at firstColumn up to endColumn. Every corner is
// a grid point of pass 1.
void examineCellRun(SamplingWorker& worker, int row, int firstColumn, int endColumn,
                    int gridStep)
{
    if (firstColumn >= endColumn)
        return;
    // Each cell's right corners are the next one's left corners.
    const int farRow = row + gridStep;
    const Sample* c00 = sampleAt(firstColumn, row);
    const Sample* c01 = sampleAt(firstColumn, farRow);
    for (int column = firstColumn; column < endColumn; column += gridStep) {
        const Sample* c10 = sampleAt(column + gridStep, row);
        const Sample* c11 = sampleAt(column + gridStep, farRow);
        // Most cells' corners agree: their quad is made here, without the call.
        if (cornersAgree(c00, c10, c11, c01))
            emitQuad(worker, c00, c10, c11, c01);
        else
            examineCell(worker, column, row, gridStep, c00, c10, c11, c01);
        c00 = c10;
        c01 = c11;
    }
}

SamplingWorker& beginSampling(const Camera& view)
{
    resetSampleStore(view.traceWidth);
    beginWorkerFrame(callingWorker, view, true);
    // Its caller prepares the objects, and the tracer asks them: no packed scene of an
    // earlier frame may stand in for them.
    callingWorker.tracing.scene = nullptr;
    return callingWorker;
}

void endSampling(SamplingWorker& worker)
{
    endWorkerFrame(worker);
    completeStore(worker.samplesMade, &worker);
}

// Both passes on the calling thread: grid rows in order, then the cells row by row, so that
// the slots and quads come in the order the Samples and cells are made.
static void sampleAlone(SamplingWorker& worker, const Camera& view, int gridStep)
{
    for (int row = 0; row < view.traceHeight; row += gridStep)
        traceGridRow(worker, row, gridStep);
    const int cellsEnd = view.traceWidth - gridStep;
    for (int row = 0; row < view.traceHeight - gridStep; row += gridStep)
        examineCellRun(worker, row, 0, cellsEnd, gridStep);
}

void traceFrame(const Camera& view, int gridStep, RayCounters& counts)
{
    counts = RayCounters();
    if (sampleStore.pool == nullptr)
        return;
    const bool alone = samplingThreadCount() == 1;
    SamplingWorker& worker = beginSampling(view);
    if (!alone)
        beginWorkerFrame(worker, view, false);
    for (uint32_t i = 0; i < objectCount; i++)
        objectList[i]->prepareFrame(view);
    const TraceScene* packed = packScene(*frameScene, view) ? frameScene : nullptr;
    worker.tracing.scene = packed;
    if (alone) {
        sampleAlone(worker, view, gridStep);
        endSampling(worker);
        counts = worker.tracing.counters;
    } else {
        sampleOnThreads(view, gridStep, packed, counts);
    }
}

const TraceScene* frameTraceScene()
{
    return callingWorker.tracing.scene;
}
