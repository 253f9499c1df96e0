// sampling_fixtures.cpp -- scene objects and store checks shared by the sampler's tests
#include "tests/sampling/sampling_fixtures.h"

#include <algorithm>
#include <cmath>

#include "tests/trace/trace_fixtures.h"

std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.column << ", " << p.row << ")";
}

void PrimaryRayLog::prepareFrame(const Camera&)
{
    // The map scan must come before any ray adds a Sample. The log is cleared here too, so after a
    // frame it holds that frame's rays alone.
    mapEntriesAtStart = setMapEntries();
    countersAtStart = storeAndRayCounts();
    pixels.clear();
}

// The pixel is noted as a side effect of the tracer's question, which works in a const method
// because the list is mutable. The answer is false for any pixel, so the log claims no part of the
// picture.
bool PrimaryRayLog::coversPixel(int column, int row) const
{
    if (recording)
        pixels.push_back(Pixel{column, row});
    return false;
}

int PrimaryRayLog::intersectPrimary(const Vec3&, Hit&) const
{
    return 0;
}

int PrimaryRayLog::intersect(const Ray&, Hit&) const
{
    return 0;
}

void PrimaryRayLog::surfaceNormal(const Vec3&, const Hit&, Vec3& normal) const
{
    normal = Vec3{0.0f, 1.0f, 0.0f};
}

void PixelPatch::prepareFrame(const Camera&) {}

// intersectPrimary receives a direction but no pixel, so the pixel is kept here for it. The two
// calls must therefore come as a pair for the same ray; another coversPixel in between would give
// the hit the wrong colour.
bool PixelPatch::coversPixel(int column, int row) const
{
    lastPixel = Pixel{column, row};
    return covers(column, row);
}

int PixelPatch::intersectPrimary(const Vec3&, Hit& hit) const
{
    // Not linear in the pixel: an edge's average differs from the colour at its midpoint.
    const float column = static_cast<float>(lastPixel.column);
    const float row = static_cast<float>(lastPixel.row);
    // The squares make the colour curved: with ends at columns 0 and 4 the red values 0 and 0.16
    // average to 0.08, while a ray through column 2 gives 0.04. The cast is needed because the
    // method is const and colour, unlike lastPixel, is not declared mutable here.
    const_cast<PixelPatch*>(this)->colour = Vec3{0.01f * column * column, 0.01f * row * row, 0.5f};
    hit.t[0] = distance;
    hit.part = 0;
    return 1;
}

int PixelPatch::intersect(const Ray&, Hit&) const
{
    return 0;
}

void PixelPatch::surfaceNormal(const Vec3&, const Hit&, Vec3& normal) const
{
    normal = Vec3{0.0f, 1.0f, 0.0f};
}

// The objects are passed on as plain pointers and nothing here frees them, so the caller keeps
// them alive while the scene is in use. Their order in the list is the order in which they are
// added.
void useObjects(const std::vector<SceneObject*>& objects)
{
    scene = Scene();
    for (SceneObject* object : objects)
        addObject(scene, object);
    forgetShadowCaches(sampler);
}

// The angle is worked out in double and narrowed to float once the eye is known, so large ticks
// keep their precision. Tick 0 gives the eye (7.5, 7, 0); the height swings between 2 and 7 as the
// cosine goes from -1 to 1.
Camera orbitView(uint32_t tick, int width, int height)
{
    double theta = static_cast<double>(tick) * static_cast<double>(0.00033333333f);
    double c = std::cos(theta);
    Vec3 eye = {static_cast<float>(7.5 * c), static_cast<float>(4.5 + 2.5 * c),
                static_cast<float>(7.5 * std::sin(theta))};
    return lookAt(eye, Vec3{0.0f, 1.0f, 0.0f}, width, height);
}

Sample tracePrimary(const Camera& view, int column, int row)
{
    Ray ray = primaryRayThrough(view, column, row);
    Sample sample;
    TraceState& tracing = sampler.callingWorker.tracing;
    tracing.scene = &scene;
    // The counters are copied before the extra ray and put back after it, so a test can compare
    // pixels with fresh rays and still check the frame's own ray counts. A PrimaryRayLog in the
    // scene is not rolled back; its recording flag has to be off if its list is to stay the
    // frame's.
    RayCounters counted = tracing.counters;
    traceRay(tracing, ray, sample, 0, column, row);
    tracing.counters = counted;
    return sample;
}

// v must be a filled slot: an empty one has a negative first component and would come back as a
// pixel outside the image.
Pixel vertexPixel(int v)
{
    const int32_t* position = &sampler.store.vertexPositions[positionComponents * v];
    return Pixel{position[0], position[1]};
}

Vec3 vertexColour(int v)
{
    const float* colour = &sampler.store.vertexColours[colourComponents * v];
    return Vec3{colour[0], colour[1], colour[2]};
}

int setMapEntries()
{
    int set = 0;
    // The upper 32 bits of an entry hold a frame number, and an entry counts as set when that
    // equals the store's current frame. In frame 7 an entry written in frame 6 is thus unset,
    // although its bits are not zero.
    for (int p = 0; p < sampler.store.capacity; p++)
        if (static_cast<uint32_t>(sampler.store.pixelEntry[p] >> 32) == sampler.store.frame)
            set++;
    return set;
}

int storeAndRayCounts()
{
    const SampleStore& store = sampler.store;
    const RayCounters& rays = sampler.callingWorker.tracing.counters;
    return store.samplesUsed + store.slotsUsed + store.quadIndexCount + rays.primaryRays +
           rays.raysTotal + rays.shadowRays + rays.shadowCacheHits;
}

std::vector<int> filledSlots()
{
    std::vector<int> slots;
    // slotsUsed is an upper bound that can include empty slots, told by a negative first position
    // component. The result rises by slot number, which the order check in castInOrder builds on.
    for (int slot = 0; slot < sampler.store.slotsUsed; slot++)
        if (sampler.store.vertexPositions[positionComponents * slot] >= 0)
            slots.push_back(slot);
    return slots;
}

// Compared exactly, without a tolerance: the colours checked are either copies or the result of
// the same float arithmetic.
static bool sameColour(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

static std::string at(const Pixel& p)
{
    return "(" + std::to_string(p.column) + ", " + std::to_string(p.row) + ")";
}

static bool isPowerOfTwo(int n)
{
    // n & (n - 1) clears the lowest set bit, so 8 leaves 0 and 6 leaves 4. The test for n > 0
    // keeps out 0, which would pass otherwise, and negative sizes from a quad whose corners are
    // swapped.
    return n > 0 && (n & (n - 1)) == 0;
}

namespace {

// Collects at most a few failures, so that a broken frame does not flood the output.
struct Faults {
    std::vector<std::string> list;
    int total = 0;
    void add(const std::string& text)
    {
        // Counted even when the text is dropped, so that storeFaults can say how many failures are
        // not listed.
        total++;
        if (list.size() < 8)
            list.push_back(text);
    }
};

}  // namespace

static int lowestBit(int n)
{
    // 12 gives 4. Zero has no set bit but is a multiple of every step, so it gets a value larger
    // than any grid step and the other coordinate decides.
    return n == 0 ? 1 << 30 : n & -n;
}

// The size of the step that made a pixel's Sample: the grid step for a grid point of pass 1,
// else the half size of the cell whose midpoint or centre it is.
static int stepSizeAt(const Pixel& p, int gridStep)
{
    // With a grid step of 8, (12, 8) has lowest bits 4 and 8 and so step 4; (16, 24) gives 8, and
    // (0, 0) is capped from 1 << 30 to 8. This holds for grid steps that are powers of two.
    const int h = std::min(lowestBit(p.column), lowestBit(p.row));
    return h >= gridStep ? gridStep : h;
}

// Sampled alone, the rays are cast pass 1 first, then a run of cells at a time and in it one
// size of step after the other: the grid points first, and the rays of each size of step in
// the order of their slots.
static bool castInOrder(const std::vector<Pixel>& bySlot, const std::vector<Pixel>& byRay,
                        int gridStep)
{
    size_t gridPoints = 0;
    for (const Pixel& p : bySlot)
        gridPoints += stepSizeAt(p, gridStep) == gridStep ? 1 : 0;
    for (size_t k = 0; k < gridPoints && k < byRay.size(); k++)
        if (stepSizeAt(byRay[k], gridStep) != gridStep)
            return false;
    // Each size is compared on its own, because runs of cells may interleave sizes: after the grid
    // points of step 4, rays of sizes 2, 1, 2, 1 are fine as long as the 2s and the 1s each follow
    // their slots.
    for (int size = gridStep; size >= 1; size /= 2) {
        std::vector<Pixel> slots, rays;
        for (const Pixel& p : bySlot)
            if (stepSizeAt(p, gridStep) == size)
                slots.push_back(p);
        for (const Pixel& p : byRay)
            if (stepSizeAt(p, gridStep) == size)
                rays.push_back(p);
        if (slots != rays)
            return false;
    }
    return true;
}

// The map, the slots, the vertices and the traced flags describe the same Samples; sampled
// alone, the traced slots follow the order the rays were cast, size of step by size of step.
static void checkSamples(Faults& faults, const Camera& view, int gridStep,
                         const std::vector<Pixel>& traced, bool alone)
{
    const SampleStore& store = sampler.store;
    const int width = view.traceWidth;
    const std::vector<int> slots = filledSlots();
    if (static_cast<int>(slots.size()) != store.samplesUsed)
        faults.add("samplesUsed " + std::to_string(store.samplesUsed) + " but " +
                   std::to_string(slots.size()) + " slots filled");
    if (alone && store.slotsUsed != store.samplesUsed)
        faults.add("alone, the slots left empty: " +
                   std::to_string(store.slotsUsed - store.samplesUsed));
    const size_t capacity = static_cast<size_t>(store.capacity);
    std::vector<char> sampled(capacity, 0);
    std::vector<Pixel> tracedSlots;
    for (int slot : slots) {
        const Pixel pixel = vertexPixel(slot);
        // This must come before pixelIndex, since the index is used on the arrays below without
        // another check.
        if (pixel.column < 0 || pixel.column >= width || pixel.row < 0 ||
            pixel.row >= view.traceHeight) {
            faults.add("slot " + std::to_string(slot) + " holds a pixel outside the image");
            continue;
        }
        const int p = pixelIndex(sampleStoreOf(sampler), pixel.column, pixel.row);
        // The old value is tested, so the first visit passes and a repeat is reported.
        if (sampled[p]++)
            faults.add("pixel sampled twice: " + at(pixel));
        const Sample* sample = sampleAt(sampler.store, pixel.column, pixel.row);
        // Closes the circle from slot to position to pixel to Sample and back to the slot. Of two
        // slots with the same pixel, at least one fails here, as the map leads to a single Sample.
        if (sample == nullptr || static_cast<int>(vertexOf(sampler.store, sample)) != slot) {
            faults.add("the map does not lead back to the slot at " + at(pixel));
            continue;
        }
        if (!sameColour(vertexColour(slot), sample->colour))
            faults.add("vertex colour differs from its Sample at " + at(pixel));
        if (store.traced[slot])
            tracedSlots.push_back(pixel);
    }
    // The scan covers the whole capacity, so it also finds entries of this frame that no filled
    // slot accounts for, which the loop over the slots cannot see.
    if (setMapEntries() != static_cast<int>(slots.size()))
        faults.add("map entries of this frame: " + std::to_string(setMapEntries()) +
                   ", Samples: " + std::to_string(slots.size()));

    std::vector<char> tracedHere(capacity, 0);
    for (const Pixel& pixel : traced) {
        const int p = pixelIndex(sampleStoreOf(sampler), pixel.column, pixel.row);
        if (tracedHere[p]++)
            faults.add("primary ray cast twice through " + at(pixel));
        if (sampleAt(sampler.store, pixel.column, pixel.row) == nullptr)
            faults.add("traced pixel without a Sample: " + at(pixel));
    }
    // The order is compared only when the counts agree; otherwise the lists would differ anyway
    // and a second message would add nothing.
    if (tracedSlots.size() != traced.size())
        faults.add(std::to_string(tracedSlots.size()) + " Samples marked traced but " +
                   std::to_string(traced.size()) + " primary rays cast");
    else if (alone && !castInOrder(tracedSlots, traced, gridStep))
        faults.add("the traced slots are not in the order of the primary rays");
}

// Every Sample is a grid point, the centre of a cell or the midpoint of a cell's edge, as its
// position says; grid points and centres are traced, a midpoint is interpolated exactly when
// its edge's ends agree, and then it has their signature and the average of their colours.
// The primary rays are as many as the traced Samples this predicts.
static void checkSampleKinds(Faults& faults, int gridStep, const std::vector<Pixel>& traced,
                             int primaryRays)
{
    const SampleStore& store = sampler.store;
    std::vector<char> tracedHere(static_cast<size_t>(store.capacity), 0);
    for (const Pixel& pixel : traced)
        tracedHere[pixelIndex(sampleStoreOf(sampler), pixel.column, pixel.row)] = 1;
    int predictedRays = 0;
    for (int slot : filledSlots()) {
        const Pixel m = vertexPixel(slot);
        const int p = pixelIndex(sampleStoreOf(sampler), m.column, m.row);
        const int hc = lowestBit(m.column), hr = lowestBit(m.row);
        // The smaller lowest bit is the half size of the cell, and whether the two are equal tells
        // the kind. At grid step 8, (12, 4) has 4 and 4: the centre of the cell from (8, 0) to
        // (16, 8). (12, 8) has 4 and 8: the midpoint of the edge from (8, 8) to (16, 8).
        const int h = hc < hr ? hc : hr;
        bool traceExpected = true;
        if (h >= gridStep) {
            // a grid point of pass 1
        } else if (hc == hr) {
            const Sample* corners[4] = {sampleAt(sampler.store, m.column - h, m.row - h),
                                        sampleAt(sampler.store, m.column + h, m.row - h),
                                        sampleAt(sampler.store, m.column + h, m.row + h),
                                        sampleAt(sampler.store, m.column - h, m.row + h)};
            if (!corners[0] || !corners[1] || !corners[2] || !corners[3]) {
                faults.add("centre without its cell's corners at " + at(m));
                continue;
            }
            // A cell whose corners share one signature needs no subdivision, so a centre in it is
            // a fault.
            if (corners[0]->signature == corners[1]->signature &&
                corners[1]->signature == corners[2]->signature &&
                corners[2]->signature == corners[3]->signature)
                faults.add("centre of a uniform cell sampled at " + at(m));
        } else {
            // The edge runs along the axis with the smaller lowest bit, so its ends lie h to
            // either side on that axis and share the other coordinate.
            const Pixel first = hc == h ? Pixel{m.column - h, m.row} : Pixel{m.column, m.row - h};
            const Pixel second = hc == h ? Pixel{m.column + h, m.row} : Pixel{m.column, m.row + h};
            const Sample* a = sampleAt(sampler.store, first.column, first.row);
            const Sample* b = sampleAt(sampler.store, second.column, second.row);
            if (!a || !b) {
                faults.add("midpoint without its edge's ends at " + at(m));
                continue;
            }
            // Ends with different signatures call for a ray; equal ones call for interpolation,
            // whose signature and colour are checked next.
            traceExpected = a->signature != b->signature;
            const Sample* sample = &store.pool[slot];
            if (!traceExpected &&
                (sample->signature != a->signature ||
                 !sameColour(sample->colour, scale(add(a->colour, b->colour), 0.5f))))
                faults.add("interpolated midpoint at " + at(m) + " is not the average of its ends");
        }
        // Catches both directions: a ray that was left out and a ray spent where interpolation was
        // due.
        if (traceExpected != (tracedHere[p] != 0))
            faults.add(std::string(traceExpected ? "not traced" : "traced") +
                       " against the rules at " + at(m));
        predictedRays += traceExpected ? 1 : 0;
    }
    // Samples skipped above for missing neighbours are not in the prediction, so such a fault can
    // bring this one along.
    if (primaryRays != predictedRays)
        faults.add("primaryRays " + std::to_string(primaryRays) + ", but " +
                   std::to_string(predictedRays) + " grid points, traced midpoints and centres");
}

// The quads are squares of a power-of-two size up to the grid step, corners in the order
// c00, c10, c11, c01, every vertex a corner, and together they tile the area from (0, 0) to
// the last grid column and row exactly once.
static void checkMesh(Faults& faults, const Camera& view, int gridStep)
{
    const SampleStore& store = sampler.store;
    // The loop below reads four indices at a time and would run past the last one.
    if (store.quadIndexCount % 4 != 0) {
        faults.add("quadIndexCount not a multiple of four");
        return;
    }
    // Integer division rounds down to the last grid line: a width of 160 at step 32 gives 159 / 32
    // * 32 = 128. Pixels beyond it belong to no cell.
    const int lastColumn = (view.traceWidth - 1) / gridStep * gridStep;
    const int lastRow = (view.traceHeight - 1) / gridStep * gridStep;
    // One flag for each unit square, named by its corner with the smallest column and row, hence
    // lastColumn times lastRow and not one more each way.
    std::vector<char> covered(static_cast<size_t>(lastColumn) * lastRow, 0);
    std::vector<char> corner(static_cast<size_t>(store.slotsUsed), 0);
    for (int q = 0; q < store.quadIndexCount; q += 4) {
        const uint32_t* quad = &store.quadIndices[q];
        bool valid = true;
        // The range test stands first in the condition, so that a bad index is not used to read a
        // position.
        for (int k = 0; k < 4; k++)
            if (quad[k] >= static_cast<uint32_t>(store.slotsUsed) ||
                store.vertexPositions[positionComponents * quad[k]] < 0)
                valid = false;
        if (!valid) {
            faults.add("quad refers to a vertex that does not exist");
            continue;
        }
        const Pixel c00 = vertexPixel(quad[0]), c10 = vertexPixel(quad[1]),
                    c11 = vertexPixel(quad[2]), c01 = vertexPixel(quad[3]);
        const int s = c10.column - c00.column;
        if (!isPowerOfTwo(s) || s > gridStep || !(c10 == Pixel{c00.column + s, c00.row}) ||
            !(c11 == Pixel{c00.column + s, c00.row + s}) ||
            !(c01 == Pixel{c00.column, c00.row + s})) {
            faults.add("quad at " + at(c00) + " is not a square in corner order");
            continue;
        }
        for (int k = 0; k < 4; k++)
            corner[quad[k]] = 1;
        // Keeps the marking below inside the covered array; a quad that reaches too far is
        // reported and not marked.
        if (c00.column < 0 || c00.row < 0 || c11.column > lastColumn || c11.row > lastRow) {
            faults.add("quad at " + at(c00) + " outside the sampled area");
            continue;
        }
        // The upper bounds are left out, so neighbouring quads share corners and edges but no unit
        // square.
        for (int r = c00.row; r < c11.row; r++)
            for (int c = c00.column; c < c11.column; c++)
                if (covered[static_cast<size_t>(r) * lastColumn + c]++)
                    faults.add("quads overlap at " + at(Pixel{c, r}));
    }
    for (int v : filledSlots())
        if (!corner[v])
            faults.add("vertex " + std::to_string(v) + " at " + at(vertexPixel(v)) +
                       " is no corner of any quad");
    for (size_t i = 0; i < covered.size(); i++)
        if (!covered[i]) {
            // Stops at the first gap, since one missing quad can leave many unit squares open.
            faults.add("unit square not covered by any quad at " +
                       at(Pixel{static_cast<int>(i % lastColumn), static_cast<int>(i / lastColumn)}));
            break;
        }
}

std::vector<std::string> storeFaults(const Camera& view, int gridStep,
                                     const std::vector<Pixel>& traced, int primaryRays,
                                     bool alone)
{
    // One list serves all three checks, so many faults in the samples can use up its eight places
    // before the mesh is looked at; the total still counts them.
    Faults faults;
    checkSamples(faults, view, gridStep, traced, alone);
    checkSampleKinds(faults, gridStep, traced, primaryRays);
    checkMesh(faults, view, gridStep);
    // With 30 failures the list holds eight texts and a ninth entry saying 22 more.
    if (faults.total > static_cast<int>(faults.list.size()))
        faults.list.push_back("... " + std::to_string(faults.total - faults.list.size()) +
                              " more");
    return faults.list;
}
