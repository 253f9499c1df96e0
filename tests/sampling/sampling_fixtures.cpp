// sampling_fixtures.cpp -- scene objects and store checks shared by the sampler's tests
#include "sampling_fixtures.h"

#include "frame/camera.h"
#include "frame/settings.h"

// The engine reads the scene's orbit; these tests link no scene.
float orbitRadius = 7.5f;

std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.column << ", " << p.row << ")";
}

void PrimaryRayLog::prepareFrame(const Camera&)
{
    mapEntriesAtStart = setMapEntries();
    countersAtStart = samplesUsed + touchedCount + vertexCount + quadIndexCount + primaryRays +
                      raysTotal + shadowRays + shadowCacheHits;
    pixels.clear();
}

int PrimaryRayLog::coversPixel(int column, int row) const
{
    if (recording)
        pixels.push_back(Pixel{column, row});
    return 0;
}

int PrimaryRayLog::intersectPrimary(const Vec3&, float&)
{
    return 0;
}

int PrimaryRayLog::intersect(const Ray&, float*)
{
    return 0;
}

void PrimaryRayLog::surfaceNormal(const Vec3&, Vec3& normal)
{
    normal = Vec3{0.0f, 1.0f, 0.0f};
}

void PixelPatch::prepareFrame(const Camera&) {}

int PixelPatch::coversPixel(int column, int row) const
{
    lastPixel = Pixel{column, row};
    return covers(column, row) ? 1 : 0;
}

int PixelPatch::intersectPrimary(const Vec3&, float& t)
{
    // Not linear in the pixel: an edge's average differs from the colour at its midpoint.
    const float column = static_cast<float>(lastPixel.column);
    const float row = static_cast<float>(lastPixel.row);
    colour = Vec3{0.01f * column * column, 0.01f * row * row, 0.5f};
    t = distance;
    return 1;
}

int PixelPatch::intersect(const Ray&, float*)
{
    return 0;
}

void PixelPatch::surfaceNormal(const Vec3&, Vec3& normal)
{
    normal = Vec3{0.0f, 1.0f, 0.0f};
}

void useObjects(const std::vector<SceneObject*>& objects)
{
    objectCount = 0;
    for (SceneObject* object : objects)
        addObject(object);
    for (Light& light : lights)
        light.lastOccluder = nullptr;
}

Sample tracePrimary(int column, int row)
{
    Ray ray = primaryRay(camera.eye, unitPixelDirection(column, row));
    Sample sample;
    traceRay(ray, sample, 0, column, row);
    return sample;
}

Pixel vertexPixel(int v)
{
    return Pixel{vertexPositions[2 * v], vertexPositions[2 * v + 1]};
}

Vec3 vertexColour(int v)
{
    return Vec3{vertexColours[3 * v], vertexColours[3 * v + 1], vertexColours[3 * v + 2]};
}

int setMapEntries()
{
    int set = 0;
    for (int p = 0; p < sampleCapacity; p++)
        if (pixelSample[p] != nullptr)
            set++;
    return set;
}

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
    return n > 0 && (n & (n - 1)) == 0;
}

namespace {

// Collects at most a few failures, so that a broken frame does not flood the output.
struct Faults {
    std::vector<std::string> list;
    int total = 0;
    void add(const std::string& text)
    {
        total++;
        if (list.size() < 8)
            list.push_back(text);
    }
};

}  // namespace

// The map, the touched list, the pool and the vertices describe the same Samples.
static void checkSamples(Faults& faults, const std::vector<Pixel>& traced)
{
    if (samplesUsed != touchedCount || touchedCount != vertexCount)
        faults.add("samplesUsed, touchedCount, vertexCount differ: " + std::to_string(samplesUsed) +
                   ", " + std::to_string(touchedCount) + ", " + std::to_string(vertexCount));
    std::vector<char> touched(static_cast<size_t>(sampleCapacity), 0);
    std::vector<char> recordUsed(static_cast<size_t>(sampleCapacity), 0);
    for (int i = 0; i < touchedCount; i++) {
        const int p = touchedPixels[i];
        const Pixel pixel{p % traceWidth, p / traceWidth};
        if (p < 0 || p >= traceWidth * traceHeight) {
            faults.add("touched pixel index out of the image: " + std::to_string(p));
            continue;
        }
        if (touched[p]++)
            faults.add("pixel sampled twice: " + at(pixel));
        const Sample* sample = pixelSample[p];
        if (sample < samplePool || sample >= samplePool + samplesUsed) {
            faults.add("map entry outside the used pool at " + at(pixel));
            continue;
        }
        if (recordUsed[sample - samplePool]++)
            faults.add("one record at two pixels, again at " + at(pixel));
        const int v = pixelVertex[p];
        if (v < 0 || v >= vertexCount) {
            faults.add("vertex number out of range at " + at(pixel));
            continue;
        }
        if (!(vertexPixel(v) == pixel))
            faults.add("vertex position differs from its pixel at " + at(pixel));
        if (!sameColour(vertexColour(v), sample->colour))
            faults.add("vertex colour differs from its Sample at " + at(pixel));
    }
    for (int p = 0; p < sampleCapacity; p++)
        if ((pixelSample[p] != nullptr) != (touched[p] != 0))
            faults.add("map entry set but not listed as touched, or the reverse, at index " +
                       std::to_string(p));

    std::vector<char> tracedHere(static_cast<size_t>(sampleCapacity), 0);
    for (const Pixel& pixel : traced) {
        const int p = pixelIndex(pixel.column, pixel.row);
        if (tracedHere[p]++)
            faults.add("primary ray cast twice through " + at(pixel));
        if (pixelSample[p] == nullptr)
            faults.add("traced pixel without a Sample: " + at(pixel));
    }
    if (primaryRays != static_cast<int>(traced.size()))
        faults.add("primaryRays " + std::to_string(primaryRays) + " but " +
                   std::to_string(traced.size()) + " primary rays cast");
}

static int lowestBit(int n)
{
    return n == 0 ? 1 << 30 : n & -n;
}

// Every Sample is a grid point, the centre of a cell or the midpoint of a cell's edge, as its
// position says; grid points and centres are traced, a midpoint is interpolated exactly when
// its edge's ends agree, and then it has their signature and the average of their colours.
// The primary rays are as many as the traced Samples this predicts.
static void checkSampleKinds(Faults& faults, const std::vector<Pixel>& traced)
{
    std::vector<char> tracedHere(static_cast<size_t>(sampleCapacity), 0);
    for (const Pixel& pixel : traced)
        tracedHere[pixelIndex(pixel.column, pixel.row)] = 1;
    int predictedRays = 0;
    for (int i = 0; i < touchedCount; i++) {
        const int p = touchedPixels[i];
        const Pixel m{p % traceWidth, p / traceWidth};
        const int hc = lowestBit(m.column), hr = lowestBit(m.row);
        const int h = hc < hr ? hc : hr;
        bool traceExpected = true;
        if (h >= gridStep) {
            // a grid point of pass 1
        } else if (hc == hr) {
            const Sample* corners[4] = {sampleAt(m.column - h, m.row - h),
                                        sampleAt(m.column + h, m.row - h),
                                        sampleAt(m.column + h, m.row + h),
                                        sampleAt(m.column - h, m.row + h)};
            if (!corners[0] || !corners[1] || !corners[2] || !corners[3]) {
                faults.add("centre without its cell's corners at " + at(m));
                continue;
            }
            if (corners[0]->signature == corners[1]->signature &&
                corners[1]->signature == corners[2]->signature &&
                corners[2]->signature == corners[3]->signature)
                faults.add("centre of a uniform cell sampled at " + at(m));
        } else {
            const Pixel first = hc == h ? Pixel{m.column - h, m.row} : Pixel{m.column, m.row - h};
            const Pixel second = hc == h ? Pixel{m.column + h, m.row} : Pixel{m.column, m.row + h};
            const Sample* a = sampleAt(first.column, first.row);
            const Sample* b = sampleAt(second.column, second.row);
            if (!a || !b) {
                faults.add("midpoint without its edge's ends at " + at(m));
                continue;
            }
            traceExpected = a->signature != b->signature;
            const Sample* sample = pixelSample[p];
            if (!traceExpected &&
                (sample->signature != a->signature ||
                 !sameColour(sample->colour, scale(add(a->colour, b->colour), 0.5f))))
                faults.add("interpolated midpoint at " + at(m) + " is not the average of its ends");
        }
        if (traceExpected != (tracedHere[p] != 0))
            faults.add(std::string(traceExpected ? "not traced" : "traced") +
                       " against the rules at " + at(m));
        predictedRays += traceExpected ? 1 : 0;
    }
    if (primaryRays != predictedRays)
        faults.add("primaryRays " + std::to_string(primaryRays) + ", but " +
                   std::to_string(predictedRays) + " grid points, traced midpoints and centres");
}

// The quads are squares of a power-of-two size up to the grid step, corners in the order
// c00, c10, c11, c01, every vertex a corner, and together they tile the area from (0, 0) to
// the last grid column and row exactly once.
static void checkMesh(Faults& faults)
{
    if (quadIndexCount % 4 != 0) {
        faults.add("quadIndexCount not a multiple of four");
        return;
    }
    const int lastColumn = (traceWidth - 1) / gridStep * gridStep;
    const int lastRow = (traceHeight - 1) / gridStep * gridStep;
    std::vector<char> covered(static_cast<size_t>(lastColumn) * lastRow, 0);
    std::vector<char> corner(static_cast<size_t>(vertexCount), 0);
    for (int q = 0; q < quadIndexCount; q += 4) {
        const uint32_t* quad = &quadIndices[q];
        bool valid = true;
        for (int k = 0; k < 4; k++)
            if (quad[k] >= static_cast<uint32_t>(vertexCount))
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
        if (c00.column < 0 || c00.row < 0 || c11.column > lastColumn || c11.row > lastRow) {
            faults.add("quad at " + at(c00) + " outside the sampled area");
            continue;
        }
        for (int r = c00.row; r < c11.row; r++)
            for (int c = c00.column; c < c11.column; c++)
                if (covered[static_cast<size_t>(r) * lastColumn + c]++)
                    faults.add("quads overlap at " + at(Pixel{c, r}));
    }
    for (int v = 0; v < vertexCount; v++)
        if (!corner[v])
            faults.add("vertex " + std::to_string(v) + " at " + at(vertexPixel(v)) +
                       " is no corner of any quad");
    for (size_t i = 0; i < covered.size(); i++)
        if (!covered[i]) {
            faults.add("unit square not covered by any quad at " +
                       at(Pixel{static_cast<int>(i % lastColumn), static_cast<int>(i / lastColumn)}));
            break;
        }
}

std::vector<std::string> storeFaults(const std::vector<Pixel>& traced)
{
    Faults faults;
    checkSamples(faults, traced);
    checkSampleKinds(faults, traced);
    checkMesh(faults);
    if (faults.total > static_cast<int>(faults.list.size()))
        faults.list.push_back("... " + std::to_string(faults.total - faults.list.size()) +
                              " more");
    return faults.list;
}
