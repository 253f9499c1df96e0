// grid.cpp -- adaptive sampling: rays at the coarse grid, refined where neighbours disagree
#include "frame/camera.h"
#include "frame/settings.h"
#include "sampling/sampling.h"

// Takes a record at a pixel known to have none, traces the primary ray through it and
// commits the result.
static void traceNewSample(int column, int row)
{
    Sample* sample = takeSample();
    Ray ray;
    ray.origin = camera.eye;
    ray.direction = pixelDirection(column, row);
    normalise(ray.direction);
    ray.nearest = farAway;
    ray.hitObject = nullptr;
    ray.hitIndex = 0;
    primaryRays++;
    traceRay(ray, *sample, 0, column, row);
    commitSample(column, row, sample);
}

void traceGridPoint(int column, int row)
{
    if (sampleAt(column, row) != nullptr)
        return;
    traceNewSample(column, row);
}

// The midpoint of an edge: reused if the neighbour across the edge made it already,
// interpolated when the edge's ends saw the same thing, traced otherwise.
static void makeMidpoint(int column, int row, const Sample* first, const Sample* second)
{
    if (sampleAt(column, row) != nullptr)
        return;
    if (first->signature != second->signature) {
        traceNewSample(column, row);
        return;
    }
    Sample* sample = takeSample();
    sample->signature = first->signature;
    sample->colour = scale(add(first->colour, second->colour), 0.5f);
    commitSample(column, row, sample);
}

// All four corners hold Samples when a cell is examined. A cell of size 1, or one whose
// corners agree, becomes a quad; any other is split into quarters, examined depth first.
void subdivideCell(int column, int row, int size)
{
    const int farColumn = column + size;
    const int farRow = row + size;
    const Sample* c00 = sampleAt(column, row);
    const Sample* c10 = sampleAt(farColumn, row);
    const Sample* c11 = sampleAt(farColumn, farRow);
    const Sample* c01 = sampleAt(column, farRow);

    if (size == 1 || (c00->signature == c10->signature && c10->signature == c01->signature &&
                      c01->signature == c11->signature)) {
        emitQuad(pixelIndex(column, row), pixelIndex(farColumn, row),
                 pixelIndex(farColumn, farRow), pixelIndex(column, farRow));
        return;
    }

    const int h = size / 2;
    makeMidpoint(column + h, row, c00, c10);
    makeMidpoint(farColumn, row + h, c10, c11);
    makeMidpoint(column + h, farRow, c01, c11);
    makeMidpoint(column, row + h, c00, c01);
    traceGridPoint(column + h, row + h);

    subdivideCell(column, row, h);
    subdivideCell(column + h, row, h);
    subdivideCell(column, row + h, h);
    subdivideCell(column + h, row + h, h);
}

// Pass 1: every grid point, rows outermost.
static void traceGrid()
{
    for (int row = 0; row < traceHeight; row += gridStep)
        for (int column = 0; column < traceWidth; column += gridStep)
            traceGridPoint(column, row);
}

// Pass 2: every cell whose far corner is a grid point of pass 1.
static void examineCells()
{
    for (int row = 0; row < traceHeight - gridStep; row += gridStep)
        for (int column = 0; column < traceWidth - gridStep; column += gridStep)
            subdivideCell(column, row, gridStep);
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
