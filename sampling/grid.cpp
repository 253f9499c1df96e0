// grid.cpp -- adaptive sampling: rays at the coarse grid, refined where neighbours disagree
#include "frame/camera.h"
#include "frame/settings.h"
#include "sampling/sampling.h"

// Takes a record at a pixel known to have none, traces the primary ray through it along the
// unit direction and commits the result.
static Sample* traceNewSampleAlong(int column, int row, const Vec3& direction)
{
    Sample* sample = takeSample();
    Ray ray = primaryRay(camera.eye, direction);
    primaryRays++;
    traceRay(ray, *sample, 0, column, row);
    commitSample(column, row, sample);
    return sample;
}

static Sample* traceNewSample(int column, int row)
{
    return traceNewSampleAlong(column, row, unitPixelDirection(column, row));
}

void traceGridPoint(int column, int row)
{
    if (sampleAt(column, row) != nullptr)
        return;
    traceNewSample(column, row);
}

// A cell's centre: the Sample there, traced now if the pixel has none yet.
static const Sample* centreSample(int column, int row)
{
    const Sample* held = sampleAt(column, row);
    return held != nullptr ? held : traceNewSample(column, row);
}

// The midpoint of an edge: reused if the neighbour across the edge made it already,
// interpolated when the edge's ends saw the same thing, traced otherwise.
static const Sample* makeMidpoint(int column, int row, const Sample* first, const Sample* second)
{
    const Sample* held = sampleAt(column, row);
    if (held != nullptr)
        return held;
    if (first->signature != second->signature)
        return traceNewSample(column, row);
    Sample* sample = takeSample();
    sample->signature = first->signature;
    sample->colour = scale(add(first->colour, second->colour), 0.5f);
    commitSample(column, row, sample);
    return sample;
}

// subdivideCell with the cell's corner Samples already in hand. A Sample never leaves its
// pixel within a frame, so the quarters get theirs from here instead of from the pixel map.
static void examineCell(int column, int row, int size, const Sample* c00, const Sample* c10,
                        const Sample* c11, const Sample* c01)
{
    if (size == 1 || (c00->signature == c10->signature && c10->signature == c01->signature &&
                      c01->signature == c11->signature)) {
        emitQuadOfSamples(c00, c10, c11, c01);
        return;
    }

    const int h = size / 2;
    const int farColumn = column + size;
    const int farRow = row + size;
    const Sample* top = makeMidpoint(column + h, row, c00, c10);
    const Sample* right = makeMidpoint(farColumn, row + h, c10, c11);
    const Sample* bottom = makeMidpoint(column + h, farRow, c01, c11);
    const Sample* left = makeMidpoint(column, row + h, c00, c01);
    const Sample* centre = centreSample(column + h, row + h);

    examineCell(column, row, h, c00, top, centre, left);
    examineCell(column + h, row, h, top, c10, right, centre);
    examineCell(column, row + h, h, left, centre, bottom, c01);
    examineCell(column + h, row + h, h, centre, right, c11, bottom);
}

// All four corners hold Samples when a cell is examined. A cell of size 1, or one whose
// corners agree, becomes a quad; any other is split into quarters, examined depth first.
void subdivideCell(int column, int row, int size)
{
    const int farColumn = column + size;
    const int farRow = row + size;
    examineCell(column, row, size, sampleAt(column, row), sampleAt(farColumn, row),
                sampleAt(farColumn, farRow), sampleAt(column, farRow));
}

// Pass 1: every grid point, rows outermost. It runs right after the reset and meets each
// grid point once, so no point can hold a Sample yet: traceGridPoint's look-up is skipped.
// The next point's direction is worked out before this point is traced, so that its square
// root and division overlap the tracing instead of stalling the start of the next ray.
static void traceGrid()
{
    for (int row = 0; row < traceHeight; row += gridStep) {
        Vec3 next = unitPixelDirection(0, row);
        for (int column = 0; column < traceWidth; column += gridStep) {
            const Vec3 direction = next;
            next = unitPixelDirection(column + gridStep, row);  // unused past the last column
            traceNewSampleAlong(column, row, direction);
        }
    }
}

// Pass 2: every cell whose far corner is a grid point of pass 1. Pass 1 took the first
// records of the pool, one per grid point in row order, so a cell's corners are found there
// by their grid column and row, without the pixel map.
static void examineCells()
{
    const int gridColumns = (traceWidth + gridStep - 1) / gridStep;
    for (int row = 0, gridRow = 0; row < traceHeight - gridStep; row += gridStep, gridRow++) {
        const Sample* upper = &samplePool[gridRow * gridColumns];
        const Sample* lower = upper + gridColumns;
        for (int column = 0, k = 0; column < traceWidth - gridStep; column += gridStep, k++)
            examineCell(column, row, gridStep, &upper[k], &upper[k + 1], &lower[k + 1], &lower[k]);
    }
}

// Needs the frame's camera and animation in place; does nothing without a sample store.
void traceFrame()
{
    if (samplePool == nullptr)
        return;
    resetSampleStore();
    resetRayCounters();
    for (uint32_t i = 0; i < objectCount; i++)
        objectList[i]->prepareFrame(camera);
    traceGrid();
    examineCells();
}
