// grid_test.cpp -- grid sampling and subdivision on scenes whose signatures are set by pixel
#include <gtest/gtest.h>

#include <algorithm>

#include "sampling/sampling.h"
#include "tests/sampling/sampling_fixtures.h"

namespace {

// Checks how grid cells become quads: corners are traced, an edge midpoint is traced where its
// ends differ in signature and averaged where they agree, and a differing cell splits into
// quarters down to one pixel. Some tests examine single cells on the worker from SetUp, with
// traceCorners or traceGridPoint, then subdivideCell; others run a whole frame through startFrame.
// Results are read back from the sampler's store, the ray counters and the log of traced pixels.
// The order of samples, quads and rays is part of what is compared, and finish comes before a cell
// test reads the store's counts.
struct Quad {
    Pixel c00, c10, c11, c01;
};

// Corners are compared by position, so the same square listed from another corner is a different
// quad. This is what makes whole lists of quads comparable with EXPECT_EQ.
bool operator==(const Quad& a, const Quad& b)
{
    return a.c00 == b.c00 && a.c10 == b.c10 && a.c11 == b.c11 && a.c01 == b.c01;
}

// Found by googletest when a comparison fails, so that the corners are printed instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Quad& q)
{
    return out << "[" << q.c00 << " " << q.c10 << " " << q.c11 << " " << q.c01 << "]";
}

// Goes round the cell in the order the store's indices are expected in: square(2, 2, 1) is (2, 2),
// (3, 2), (3, 3), (2, 3).
Quad square(int column, int row, int size)
{
    return Quad{{column, row}, {column + size, row}, {column + size, row + size}, {column, row + size}};
}

// Keeps the order of filledSlots, which the tests expect to be the order in which the samples were
// created.
std::vector<Pixel> vertices()
{
    std::vector<Pixel> list;
    for (int v : filledSlots())
        list.push_back(vertexPixel(v));
    return list;
}

std::vector<Quad> quads()
{
    std::vector<Quad> list;
    const uint32_t* indices = sampler.store.quadIndices;
    // quadIndexCount counts indices, not quads, hence the step of four; each index is the slot of
    // a corner's sample.
    for (int q = 0; q < sampler.store.quadIndexCount; q += 4)
        list.push_back(Quad{vertexPixel(indices[q]), vertexPixel(indices[q + 1]),
                            vertexPixel(indices[q + 2]), vertexPixel(indices[q + 3])});
    return list;
}

// Reads the calling worker's running counter, so it can also be used between two cells, before
// finish. Tests of whole frames read counts instead, which traceFrame fills.
int primaryRays()
{
    return sampler.callingWorker.tracing.counters.primaryRays;
}

// Exact on purpose: a stored colour has to be the very result of the same float arithmetic, so a
// tolerance would blur traced and averaged samples.
bool sameColour(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Signature 1 everywhere (the backdrop), 2 where the patch's predicate holds; no lights,
// so colours come from the objects alone.
class SamplingGrid : public ::testing::Test {
protected:
    PixelPatch backdrop;
    PixelPatch patch;
    PrimaryRayLog log;
    Camera view = orbitView(0, 160, 120);
    int gridStep = 4;
    RayCounters counts;
    // Set by SetUp for the tests that examine cells themselves; startFrame goes through traceFrame
    // and does not use it.
    SamplingWorker* worker = nullptr;

    // Cells examined one by one, as pass 2 would, on an empty store.
    void SetUp() override
    {
        ASSERT_TRUE(allocateSampleStore(sampler, storeCapacity));
        backdrop.covers = [](int, int) { return true; };
        backdrop.distance = 2.0f;
        // The patch starts out covering nothing. The scene is given its address, so a test can
        // replace the predicate afterwards and the next ray sees the new one.
        patch.covers = [](int, int) { return false; };
        useObjects({&backdrop, &patch, &log});
        scene.lightCount = 0;
        worker = &beginSampling(sampler, scene, view);
    }

    // The store's counts, once cells were examined one by one.
    void finish() { endSampling(*worker); }

    // Takes an index into gridSizes, not a size in pixels: 0 is 160 x 120. The view and the step
    // are kept in the fixture because later checks, such as storeFaults, need those of the last
    // frame.
    void startFrame(int resolution, int step)
    {
        view = orbitView(0, gridSizes[resolution].width, gridSizes[resolution].height);
        gridStep = step;
        traceFrame(sampler, scene, view, gridStep, counts);
    }

    // Gives the cell the four corner samples that subdivideCell works from. The order matters to
    // the tests that compare the log or the creation order.
    void traceCorners(int column, int row, int size)
    {
        traceGridPoint(*worker, column, row);
        traceGridPoint(*worker, column + size, row);
        traceGridPoint(*worker, column + size, row + size);
        traceGridPoint(*worker, column, row + size);
    }

    void expectTracedAsAFreshRay(const Pixel& p)
    {
        // The comparison ray would otherwise be logged as if the sampler had cast it.
        log.recording = false;
        const Sample fresh = tracePrimary(view, p.column, p.row);
        log.recording = true;
        const Sample* stored = sampleAt(sampler.store, p.column, p.row);
        ASSERT_NE(stored, nullptr) << p;
        EXPECT_EQ(stored->signature, fresh.signature) << p;
        EXPECT_TRUE(sameColour(stored->colour, fresh.colour)) << p;
    }

    // Expects the signature of the ends and the mean of their colours. The log keeps recording
    // during the ray traced here for comparison, so compare log.pixels before calling this.
    void expectInterpolated(const Pixel& m, const Pixel& first, const Pixel& second)
    {
        const Sample* a = sampleAt(sampler.store, first.column, first.row);
        const Sample* b = sampleAt(sampler.store, second.column, second.row);
        const Sample* s = sampleAt(sampler.store, m.column, m.row);
        ASSERT_TRUE(a && b && s) << m;
        EXPECT_EQ(s->signature, a->signature) << m;
        const Vec3 average{(a->colour.x + b->colour.x) * 0.5f, (a->colour.y + b->colour.y) * 0.5f,
                           (a->colour.z + b->colour.z) * 0.5f};
        EXPECT_TRUE(sameColour(s->colour, average)) << m;
        // The patch colours by pixel, so a traced Sample here would not be the average.
        EXPECT_FALSE(sameColour(tracePrimary(view, m.column, m.row).colour, average)) << m;
    }
};

TEST_F(SamplingGrid, CellWithOneDifferingCornerRefinesTowardsIt)
{
    patch.covers = [](int column, int row) { return column == 4 && row == 4; };
    traceCorners(0, 0, 4);
    subdivideCell(*worker, 0, 0, 4);
    finish();

    // Only (4, 4) differs, so of the first five new points the midpoints (4, 2) and (2, 4) and the
    // centre (2, 2) are traced. The quarter at (2, 2) repeats this with (4, 3), (3, 4) and (3, 3):
    // 4 + 3 + 3 = 10 rays.
    const std::vector<Pixel> traced = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {4, 2},
                                       {2, 4}, {2, 2}, {4, 3}, {3, 4}, {3, 3}};
    EXPECT_EQ(log.pixels, traced);
    EXPECT_EQ(primaryRays(), 10);
    // Ten traced and four averaged samples. Each split makes its midpoints in the order top,
    // right, bottom, left, then the centre, whether they are traced or not.
    const std::vector<Pixel> created = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 0}, {4, 2}, {2, 4},
                                        {0, 2}, {2, 2}, {3, 2}, {4, 3}, {3, 4}, {2, 3}, {3, 3}};
    EXPECT_EQ(vertices(), created);
    // Three quarters are uniform and stay whole at size 2; the fourth ends in four quads of one
    // pixel. Quarters are taken row by row.
    const std::vector<Quad> expectedQuads = {square(0, 0, 2), square(2, 0, 2), square(0, 2, 2),
                                             square(2, 2, 1), square(3, 2, 1), square(2, 3, 1),
                                             square(3, 3, 1)};
    EXPECT_EQ(quads(), expectedQuads);

    for (const Pixel& p : traced)
        expectTracedAsAFreshRay(p);
    expectInterpolated({2, 0}, {0, 0}, {4, 0});
    expectInterpolated({0, 2}, {0, 0}, {0, 4});
    // Interpolated points are corners of the quarters like any other Sample.
    expectInterpolated({3, 2}, {2, 2}, {4, 2});
    expectInterpolated({2, 3}, {2, 2}, {2, 4});
    EXPECT_EQ(sampleAt(sampler.store, 4, 4)->signature, 2u);
    EXPECT_EQ(sampleAt(sampler.store, 3, 3)->signature, 1u);
}

TEST_F(SamplingGrid, UniformCellIsOneQuadAndCastsNothingMore)
{
    // All four signatures are 1, so the cell is emitted as it is, with no midpoints made.
    traceCorners(8, 4, 4);
    subdivideCell(*worker, 8, 4, 4);
    finish();
    EXPECT_EQ(primaryRays(), 4);
    EXPECT_EQ(sampler.store.samplesUsed, 4);
    EXPECT_EQ(quads(), std::vector<Quad>{square(8, 4, 4)});
}

TEST_F(SamplingGrid, CellOfOnePixelIsOneQuadWhateverItsCorners)
{
    // The patch sits on the corner opposite (5, 6), so the signatures do differ; at size 1 there
    // is no pixel between the corners to split at, and the recursion has to end.
    patch.covers = [](int column, int row) { return column == 6 && row == 7; };
    traceCorners(5, 6, 1);
    ASSERT_NE(sampleAt(sampler.store, 5, 6)->signature, sampleAt(sampler.store, 6, 7)->signature);
    subdivideCell(*worker, 5, 6, 1);
    finish();
    EXPECT_EQ(sampler.store.samplesUsed, 4);
    EXPECT_EQ(primaryRays(), 4);
    EXPECT_EQ(quads(), std::vector<Quad>{square(5, 6, 1)});
}

TEST_F(SamplingGrid, PointWithASampleIsNotTracedAgain)
{
    // The second call has to find the stored sample; a repeat would show in the ray count, the
    // slots used and the log alike.
    traceGridPoint(*worker, 3, 3);
    traceGridPoint(*worker, 3, 3);
    finish();
    EXPECT_EQ(primaryRays(), 1);
    EXPECT_EQ(sampler.store.samplesUsed, 1);
    EXPECT_EQ(log.pixels.size(), 1u);
}

TEST_F(SamplingGrid, SharedMidpointIsTracedOnceByTheFirstCell)
{
    // The edge from (4, 0) to (4, 4) is shared by the cells at (0, 0) and (4, 0).
    patch.covers = [](int column, int row) { return column == 4 && row == 4; };
    // Two rows of three grid points make two neighbouring cells, with the edge between them traced
    // once.
    for (int column = 0; column <= 8; column += 4) {
        traceGridPoint(*worker, column, 0);
        traceGridPoint(*worker, column, 4);
    }
    subdivideCell(*worker, 0, 0, 4);
    // Rays and log entries run in step here, so this count is also the position in the log where
    // the second cell's rays begin.
    const int raysAfterFirst = primaryRays();
    const Sample* midpoint = sampleAt(sampler.store, 4, 2);
    subdivideCell(*worker, 4, 0, 4);

    EXPECT_EQ(std::count(log.pixels.begin(), log.pixels.end(), Pixel{4, 2}), 1);
    // The same address, not just an equal sample: the second cell has to reuse the slot the first
    // one filled.
    EXPECT_EQ(sampleAt(sampler.store, 4, 2), midpoint);
    // The second cell traces only what lies on its side: the midpoint towards (4, 4), its
    // centre, then in its quarter at (4, 2) the edge towards (4, 4) and the centre; (4, 3)
    // was made by the first cell's quarter across that edge.
    const std::vector<Pixel> second(log.pixels.begin() + raysAfterFirst, log.pixels.end());
    const std::vector<Pixel> expected = {{6, 4}, {6, 2}, {5, 4}, {5, 3}};
    EXPECT_EQ(second, expected);
}

TEST_F(SamplingGrid, GridStepTwoSplitsEveryDifferingCellIntoFourPixelQuads)
{
    // Grid points alternate, so every edge of every cell has differing ends.
    patch.covers = [](int column, int row) { return (column / 2 + row / 2) % 2 == 1; };
    startFrame(0, 2);
    // At 160 x 120 the last grid point is (158, 118), which gives 79 x 59 cells; each becomes four
    // quads of four indices.
    const int cells = 79 * 59;
    EXPECT_EQ(sampler.store.quadIndexCount, 4 * 4 * cells);
    for (const Quad& q : quads())
        EXPECT_EQ(q.c10.column - q.c00.column, 1);
    // Columns 0 to 158 and rows 0 to 118 are all filled. As no edge has equal ends, nothing is
    // averaged and the ray count equals the sample count.
    EXPECT_EQ(sampler.store.samplesUsed, 159 * 119);
    EXPECT_EQ(counts.primaryRays, sampler.store.samplesUsed);
    for (const std::string& fault : storeFaults(view, gridStep, log.pixels, counts.primaryRays))
        ADD_FAILURE() << fault;
}

// With one signature everywhere only the grid points are traced, and the pass bounds alone
// decide the cells.
TEST_F(SamplingGrid, UniformFrameTracesTheGridAndEmitsOneQuadPerCell)
{
    const int steps[] = {2, 4, 8, 16, 32};
    for (int resolution = 0; resolution < gridSizeCount; resolution++)
        for (int step : steps) {
            startFrame(resolution, step);
            SCOPED_TRACE(::testing::Message() << view.traceWidth << "x" << view.traceHeight
                                              << " grid " << step);
            // Integer division finds the last multiple of the step inside the picture: for 160
            // columns and step 32, 159 / 32 * 32 = 128. Pixels beyond it belong to no cell.
            const int lastColumn = (view.traceWidth - 1) / step * step;
            const int lastRow = (view.traceHeight - 1) / step * step;
            std::vector<Pixel> grid;
            for (int row = 0; row <= lastRow; row += step)
                for (int column = 0; column <= lastColumn; column += step)
                    grid.push_back(Pixel{column, row});
            EXPECT_EQ(log.pixels, grid);
            EXPECT_EQ(vertices(), grid);
            std::vector<Quad> cells;
            // Strictly less, unlike the loop over grid points: the last row and column only close
            // the cells before them.
            for (int row = 0; row < lastRow; row += step)
                for (int column = 0; column < lastColumn; column += step)
                    cells.push_back(square(column, row, step));
            EXPECT_EQ(quads(), cells);
            EXPECT_EQ(counts.primaryRays, static_cast<int>(grid.size()));
        }
}

struct PassBounds {
    int resolution;
    int step;
    int gridColumns, gridRows;  // grid points of pass 1 per row and per column
    // Where the last cell starts, one step before the last grid point: 96 for grid columns 0 to
    // 128 at step 32.
    int lastCellColumn, lastCellRow;
};

TEST_F(SamplingGrid, PassBoundsAreStrict)
{
    const PassBounds cases[] = {
        {0, 32, 5, 4, 96, 64},     // 160 x 120: grid columns 0..128, rows 0..96
        {4, 32, 25, 19, 736, 544}, // 800 x 600: grid columns 0..768, rows 0..576
        {2, 4, 128, 96, 504, 376}, // 512 x 384: cells cover columns 0..508, rows 0..380
        {5, 2, 512, 384, 1020, 764},
    };
    // Subdividing everywhere: still nothing beyond the last grid column and row.
    patch.covers = [](int column, int row) { return (column + row) % 3 == 0; };
    for (const PassBounds& c : cases) {
        startFrame(c.resolution, c.step);
        SCOPED_TRACE(::testing::Message() << view.traceWidth << "x" << view.traceHeight);
        int gridPoints = 0, maxColumn = 0, maxRow = 0;
        for (int v : filledSlots()) {
            const Pixel p = vertexPixel(v);
            // Points made by splitting lie between grid lines in at least one direction, so this
            // leaves just the points of pass 1.
            if (p.column % c.step == 0 && p.row % c.step == 0)
                gridPoints++;
            maxColumn = std::max(maxColumn, p.column);
            maxRow = std::max(maxRow, p.row);
        }
        EXPECT_EQ(gridPoints, c.gridColumns * c.gridRows);
        EXPECT_EQ(maxColumn, c.lastCellColumn + c.step);
        EXPECT_EQ(maxRow, c.lastCellRow + c.step);
        int farthestCellColumn = 0, farthestCellRow = 0;
        for (const Quad& q : quads()) {
            // Rounds a small quad down to the grid cell it came from: at step 32, a quad starting
            // at column 127 belongs to the cell at 96.
            farthestCellColumn = std::max(farthestCellColumn, q.c00.column / c.step * c.step);
            farthestCellRow = std::max(farthestCellRow, q.c00.row / c.step * c.step);
        }
        EXPECT_EQ(farthestCellColumn, c.lastCellColumn);
        EXPECT_EQ(farthestCellRow, c.lastCellRow);
        for (const std::string& fault : storeFaults(view, c.step, log.pixels, counts.primaryRays))
            ADD_FAILURE() << fault;
    }
}

TEST_F(SamplingGrid, FramePreparesEveryObjectAfterTheResetAndCountsFromZero)
{
    startFrame(0, 4);
    // The first frame leaves a filled store, and these values dirty both the worker's counters and
    // the caller's, so the zeros below can only come from a reset in the second frame.
    sampler.callingWorker.tracing.counters.raysTotal = 1000;
    sampler.callingWorker.tracing.counters.shadowCacheHits = 1000;
    counts.shadowRays = 1000;
    startFrame(0, 4);
    EXPECT_EQ(log.mapEntriesAtStart, 0);
    EXPECT_EQ(log.countersAtStart, 0);
    // No lights and nothing reflective: one tracer call per primary ray.
    EXPECT_EQ(counts.raysTotal, counts.primaryRays);
    EXPECT_EQ(counts.shadowRays, 0);
    EXPECT_EQ(counts.shadowCacheHits, 0);
    int traced = 0;
    for (int slot : filledSlots())
        traced += sampler.store.traced[slot];
    // Adds up the per-slot traced marks, which have to agree with the number of primary rays.
    EXPECT_EQ(traced, counts.primaryRays);
}

}  // namespace
