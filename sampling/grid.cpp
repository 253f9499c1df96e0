// grid.cpp -- adaptive sampling: rays at the coarse grid, refined where neighbours disagree
#include "sampling/sampling.h"

TraceState samplerTraceState;

void forgetShadowCaches()
{
    forgetShadowCache(samplerTraceState);
}

// Takes a record at a pixel known to have none, traces the primary ray through it along the
// unit direction and commits the result.
static Sample* traceNewSampleAlong(SamplingContext& context, int column, int row,
                                   const Vec3& direction)
{
    Sample* sample = takeSample();
    Ray ray = primaryRay(context.view.eye, direction);
    context.tracing.counters.primaryRays++;
    traceRay(context.tracing, ray, *sample, 0, column, row);
    commitSample(column, row, sample);
    sampleStore.tracedSamples[sampleStore.tracedCount++] = static_cast<int32_t>(vertexOf(sample));
    return sample;
}

static Sample* traceNewSample(SamplingContext& context, int column, int row)
{
    return traceNewSampleAlong(context, column, row, unitPixelDirection(context.view, column, row));
}

void traceGridPoint(SamplingContext& context, int column, int row)
{
    if (sampleAt(column, row) != nullptr)
        return;
    traceNewSample(context, column, row);
}

// A cell's centre: the Sample there, traced now if the pixel has none yet.
static const Sample* centreSample(SamplingContext& context, int column, int row)
{
    const Sample* held = sampleAt(column, row);
    return held != nullptr ? held : traceNewSample(context, column, row);
}

// The midpoint of an edge: reused if the neighbour across the edge made it already,
// interpolated when the edge's ends saw the same thing, traced otherwise.
static const Sample* makeMidpoint(SamplingContext& context, int column, int row,
                                  const Sample* first, const Sample* second)
{
    const Sample* held = sampleAt(column, row);
    if (held != nullptr)
        return held;
    if (first->signature != second->signature)
        return traceNewSample(context, column, row);
    Sample* sample = takeSample();
    sample->signature = first->signature;
    sample->colour = scale(add(first->colour, second->colour), 0.5f);
    commitSample(column, row, sample);
    return sample;
}

// subdivideCell with the cell's corner Samples already in hand. A Sample never leaves its
// pixel within a frame, so the quarters get theirs from here instead of from the pixel map.
static void examineCell(SamplingContext& context, int column, int row, int size,
                        const Sample* c00, const Sample* c10, const Sample* c11,
                        const Sample* c01)
{
    if (size == 1 || (c00->signature == c10->signature && c10->signature == c01->signature &&
                      c01->signature == c11->signature)) {
        emitQuadOfSamples(c00, c10, c11, c01);
        return;
    }

    const int h = size / 2;
    const int farColumn = column + size;
    const int farRow = row + size;
    const Sample* top = makeMidpoint(context, column + h, row, c00, c10);
    const Sample* right = makeMidpoint(context, farColumn, row + h, c10, c11);
    const Sample* bottom = makeMidpoint(context, column + h, farRow, c01, c11);
    const Sample* left = makeMidpoint(context, column, row + h, c00, c01);
    const Sample* centre = centreSample(context, column + h, row + h);

    examineCell(context, column, row, h, c00, top, centre, left);
    examineCell(context, column + h, row, h, top, c10, right, centre);
    examineCell(context, column, row + h, h, left, centre, bottom, c01);
    examineCell(context, column + h, row + h, h, centre, right, c11, bottom);
}

// A cell of size 1, or one whose corners agree, becomes a quad; any other is split into
// quarters, examined depth first.
void subdivideCell(SamplingContext& context, int column, int row, int size)
{
    const int farColumn = column + size;
    const int farRow = row + size;
    examineCell(context, column, row, size, sampleAt(column, row), sampleAt(farColumn, row),
                sampleAt(farColumn, farRow), sampleAt(column, farRow));
}

// Pass 1: every grid point, rows outermost. It runs right after the reset and meets each
// grid point once, so no point can hold a Sample yet: traceGridPoint's look-up is skipped.
// The next point's direction is worked out before this point is traced, so that its square
// root and division overlap the tracing instead of stalling the start of the next ray.
static void traceGrid(SamplingContext& context, int gridStep)
{
    const Camera& view = context.view;
    for (int row = 0; row < view.traceHeight; row += gridStep) {
        Vec3 next = unitPixelDirection(view, 0, row);
        for (int column = 0; column < view.traceWidth; column += gridStep) {
            const Vec3 direction = next;
            next = unitPixelDirection(view, column + gridStep, row);  // unused past the last column
            traceNewSampleAlong(context, column, row, direction);
        }
    }
}

// Pass 2: every cell whose far corner is a grid point of pass 1. Pass 1 took the first
// records of the pool, one per grid point in row order, so a cell's corners are found there
// by their grid column and row, without the pixel map.
static void examineCells(SamplingContext& context, int gridStep)
{
    const int width = context.view.traceWidth;
    const int height = context.view.traceHeight;
    const int gridColumns = (width + gridStep - 1) / gridStep;
    for (int row = 0, gridRow = 0; row < height - gridStep; row += gridStep, gridRow++) {
        const Sample* upper = &sampleStore.pool[gridRow * gridColumns];
        const Sample* lower = upper + gridColumns;
        for (int column = 0, k = 0; column < width - gridStep; column += gridStep, k++)
            examineCell(context, column, row, gridStep, &upper[k], &upper[k + 1], &lower[k + 1],
                        &lower[k]);
    }
}

void traceFrame(const Camera& view, int gridStep, RayCounters& counts)
{
    counts = RayCounters();
    if (sampleStore.pool == nullptr)
        return;
    resetSampleStore(view.traceWidth);
    samplerTraceState.counters = RayCounters();
    for (uint32_t i = 0; i < objectCount; i++)
        objectList[i]->prepareFrame(view);
    SamplingContext context{view, samplerTraceState};
    traceGrid(context, gridStep);
    examineCells(context, gridStep);
    counts = samplerTraceState.counters;
}
