// thread_identity.cpp -- frames of both scenes sampled on one thread and on several must be
// the same: the same Samples (pixel, signature, the colour's bits), every pixel sampled at
// most once, the same quads as sets of corner positions, and the same ray counts but for the
// shadow-cache hits, which each thread counts with caches of its own.
//
//   thread_identity [--frames N] [--threads LIST] [--seed S]
//
// Frames at seeded random ticks, resolutions and grid steps, the scenes taking turns, then
// frames at sizes off the resolution table. The short run is a ctest test;
// tests/soak/run_soaks.sh runs a long one. Exit status 0 when every
// frame matched, 1 at the first that did not (described on stderr), 2 for a bad option.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "frame/frame.h"
#include "scenes/boxes/box_scene.h"
#include "scenes/spheres/sphere_scene.h"
#include "tests/support/scene_frame.h"

namespace {

// Filled by parseOptions. An empty threads list stands for "not given" until parsing ends, when
// the default counts take its place.
struct Options {
    int frames = 40;
    std::vector<int> threads;
    uint32_t seed = 1;
};

// What a frame made, in a form that does not depend on which thread made what when.
struct FrameResult {
    // One filled slot reduced to values that can be compared between runs. The slot number is left
    // out on purpose, since it depends on which thread claimed which part of the store.
    struct Entry {
        int pixel;
        uint32_t signature;
        uint32_t colour[3];  // the floats' bits
        // Ordering by pixel alone is enough because no pixel may be sampled twice. If one is,
        // capture() records a fault, and that is reported before the entries are compared.
        bool operator<(const Entry& o) const { return pixel < o.pixel; }
        // Equality is on bits, not on float values: 0.0 and -0.0 count as different, and a NaN
        // equals a NaN with the same bits.
        bool operator==(const Entry& o) const
        {
            return pixel == o.pixel && signature == o.signature &&
                   std::memcmp(colour, o.colour, sizeof colour) == 0;
        }
    };
    using Quad = std::array<int32_t, 8>;  // the four corners' column and row, in drawing order
    std::vector<Entry> samples;
    std::vector<Quad> quads;
    // capture() leaves these at their defaults; sampleOn() fills them in.
    RayCounters rays;
    std::string fault;  // what broke the store's own promises, or empty
};

// Splits at commas and appends each count to the list. For "2,8" the first pass finds the comma at
// 1, takes "2" and moves start to 2; the second finds no comma, takes the rest, "8", and returns
// true. One bad item fails the whole list, though the counts before it have been appended.
bool parseList(const char* text, std::vector<int>& list)
{
    std::string all = text;
    size_t start = 0;
    // The bound includes size() so that the empty item after a trailing comma still reaches
    // parseThreadCount: for "2," start becomes 2, which is the length, and substr there gives an
    // empty string.
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        std::string item = all.substr(start, comma == std::string::npos ? std::string::npos
                                                                        : comma - start);
        int count = 0;
        if (!parseThreadCount(item.c_str(), count))
            return false;
        list.push_back(count);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
    return false;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    // Arguments are taken as name and value pairs, so a last name without a value is not seen here
    // but by the parity test below.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        const char* value = argv[i + 1];
        // Stays false for an unknown name, which is thus reported in the same way as a bad value.
        bool ok = false;
        if (name == "--frames") {
            ok = std::sscanf(value, "%d", &options.frames) == 1 && options.frames > 0;
        } else if (name == "--threads") {
            ok = parseList(value, options.threads);
        } else if (name == "--seed") {
            unsigned long seed = 0;
            ok = std::sscanf(value, "%lu", &seed) == 1;
            // Keeps the low 32 bits, the width that the generator is seeded with.
            options.seed = static_cast<uint32_t>(seed);
        }
        if (!ok) {
            std::fprintf(stderr, "thread_identity: bad option %s %s\n", name.c_str(), value);
            return false;
        }
    }
    // argc counts the program name, so complete pairs make it odd. With "--frames 10 --seed" it is
    // 4, and argv[3] is the name left alone.
    if (argc % 2 == 0) {
        std::fprintf(stderr, "thread_identity: %s needs a value\n", argv[argc - 1]);
        return false;
    }
    if (options.threads.empty())
        options.threads = {2, 3, 8, hardwareThreadCount()};
    return true;
}

// Copies the last traced frame out of the shared sample store, which the next trace overwrites,
// and sorts it so that slot order no longer matters. It also checks the store on the way and keeps
// only the first fault found.
FrameResult capture()
{
    const SampleStore& store = sampleStoreOf(sampler);
    FrameResult result;
    // One flag for each pixel index, so pixelIndex() must stay below the store's capacity.
    std::vector<char> seen(static_cast<size_t>(store.capacity), 0);
    for (int slot = 0; slot < store.slotsUsed; ++slot) {
        const int32_t* position = &store.vertexPositions[positionComponents * slot];
        if (position[0] < 0)
            continue;  // left empty by its thread
        FrameResult::Entry entry{};
        entry.pixel = pixelIndex(sampleStoreOf(sampler), position[0], position[1]);
        if (seen[static_cast<size_t>(entry.pixel)]++ && result.fault.empty())
            result.fault = "pixel (" + std::to_string(position[0]) + ", " +
                           std::to_string(position[1]) + ") sampled twice";
        entry.signature = store.pool[slot].signature;
        std::memcpy(entry.colour, &store.pool[slot].colour, sizeof entry.colour);
        result.samples.push_back(entry);
    }
    // Compares the store's own count with the slots actually found filled, the empty ones having
    // been skipped.
    if (static_cast<int>(result.samples.size()) != store.samplesUsed && result.fault.empty())
        result.fault = "samplesUsed is not the number of filled slots";
    for (int q = 0; q < store.quadIndexCount; q += cornersPerQuad) {
        FrameResult::Quad quad{};
        for (int k = 0; k < cornersPerQuad; ++k) {
            const uint32_t vertex = store.quadIndices[q + k];
            const int32_t* position = &store.vertexPositions[positionComponents * vertex];
            if ((vertex >= static_cast<uint32_t>(store.slotsUsed) || position[0] < 0) &&
                result.fault.empty())
                result.fault = "a quad names an empty slot";
            // Columns go to even places and rows to odd ones: corner 2 fills elements 4 and 5.
            quad[2 * k] = position[0];
            quad[2 * k + 1] = position[1];
        }
        result.quads.push_back(quad);
    }
    std::sort(result.samples.begin(), result.samples.end());
    // Duplicates are kept, so a quad drawn twice in one run and once in the other still shows as a
    // difference.
    std::sort(result.quads.begin(), result.quads.end());
    return result;
}

// Traces one frame on the given number of threads and returns a copy of it. The scene must already
// be set up for the camera passed in.
FrameResult sampleOn(const Camera& camera, int threads, int gridStep)
{
    startSamplingThreads(threads);
    // Without this a run would start with shadow caches filled by the run before it, and the two
    // would not begin from the same state.
    forgetShadowCaches(sampler);
    FrameResult result;
    traceFrame(sampler, scene, camera, gridStep, result.rays);
    // Set aside because assigning capture()'s result replaces the whole struct, counters included.
    RayCounters rays = result.rays;
    result = capture();
    result.rays = rays;
    return result;
}

// The first difference, or empty.
std::string difference(const FrameResult& one, const FrameResult& many)
{
    if (!many.fault.empty())
        return many.fault;
    if (one.rays.raysTotal != many.rays.raysTotal ||
        one.rays.primaryRays != many.rays.primaryRays ||
        one.rays.shadowRays != many.rays.shadowRays)
        return "ray counts " + std::to_string(one.rays.raysTotal) + "/" +
               std::to_string(one.rays.primaryRays) + "/" + std::to_string(one.rays.shadowRays) +
               " on one thread, " + std::to_string(many.rays.raysTotal) + "/" +
               std::to_string(many.rays.primaryRays) + "/" +
               std::to_string(many.rays.shadowRays);
    // The loop below indexes both lists by the same i, so the sizes must be equal before it runs.
    if (one.samples.size() != many.samples.size())
        return std::to_string(one.samples.size()) + " samples on one thread, " +
               std::to_string(many.samples.size());
    for (size_t i = 0; i < one.samples.size(); ++i)
        if (!(one.samples[i] == many.samples[i])) {
            const FrameResult::Entry& a = one.samples[i];
            const FrameResult::Entry& b = many.samples[i];
            // When only the colour differs, the message shows the same pixel index and signature
            // on both sides. Different pixel indices mean that the two runs sampled different
            // pixels.
            return "the sample at pixel index " + std::to_string(a.pixel) + " (signature " +
                   std::to_string(a.signature) + ") differs: pixel index " +
                   std::to_string(b.pixel) + ", signature " + std::to_string(b.signature);
        }
    if (one.quads != many.quads)
        return "the quads differ (" + std::to_string(one.quads.size()) + " against " +
               std::to_string(many.quads.size()) + ")";
    return "";
}

struct FrameCase {
    bool spheres;
    Resolution size;
    int gridStep;
    uint32_t tick;
};

FrameCase caseFor(int frame, std::mt19937& random)
{
    static const uint32_t specialTicks[] = {0, 9425, 4294967000u, 4294967295u};
    static const int steps[] = {1, 2, 4, 8, 16, 32};
    FrameCase c;
    c.spheres = frame % 2 == 1;
    const int resolutionIndex = static_cast<int>(random() % resolutionCount);
    c.size = resolutionTable[resolutionIndex];
    c.gridStep = steps[random() % 6];
    // Every pixel traced at the largest grids costs the most: rarer there.
    if (c.gridStep == 1 && resolutionIndex >= 4)
        c.gridStep = 2;
    c.tick = frame / 2 < 4 ? specialTicks[frame / 2] : static_cast<uint32_t>(random());
    return c;
}

// A display's own sizes, one side at its least and the other at its most, and sides just off
// the table's, in runs of cells wider than one run.
const FrameCase sizesOffTheTable[] = {
    {false, {1920, 1080}, 4, 9425},  {true, {1920, 1080}, 8, 2500},
    {true, {1366, 768}, 8, 15000},   {false, {2, 4096}, 1, 4294967295u},
    {true, {4096, 2}, 1, 7331},      {false, {4096, 2}, 2, 100},
    {true, {1026, 770}, 16, 31337},
};

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;
    if (!allocateSampleStore(sampler, 1920 * 1080)) {
        std::fprintf(stderr, "thread_identity: no memory for the sample store\n");
        return 1;
    }
    std::mt19937 random(options.seed);
    long compared = 0;
    const int offTheTable = static_cast<int>(sizeof sizesOffTheTable / sizeof sizesOffTheTable[0]);
    for (int frame = 0; frame < options.frames + offTheTable; ++frame) {
        const FrameCase c = frame < options.frames ? caseFor(frame, random)
                                                   : sizesOffTheTable[frame - options.frames];
        const Camera camera = setUpSceneFrame(c.spheres, c.size, c.tick);

        const FrameResult one = sampleOn(camera, 1, c.gridStep);
        if (!one.fault.empty()) {
            std::fprintf(stderr, "thread_identity: frame %d on one thread: %s\n", frame,
                         one.fault.c_str());
            return 1;
        }
        for (int threads : options.threads) {
            const std::string problem = difference(one, sampleOn(camera, threads, c.gridStep));
            ++compared;
            if (!problem.empty()) {
                std::fprintf(stderr,
                             "thread_identity: frame %d (%s, %dx%d, grid %d, tick %u) on %d "
                             "threads: %s\n",
                             frame, c.spheres ? "spheres" : "boxes",
                             c.size.width, c.size.height, c.gridStep, c.tick,
                             threads, problem.c_str());
                return 1;
            }
        }
    }
    stopSamplingThreads();
    std::string counts;
    for (int threads : options.threads)
        counts += (counts.empty() ? "" : ", ") + std::to_string(threads);
    std::printf("thread_identity: %d frames of both scenes, each sampled on 1 thread and on %s: "
                "%ld comparisons, all the same\n",
                options.frames + offTheTable, counts.c_str(), compared);
    return 0;
}
