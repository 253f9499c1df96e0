// frame_soak.cpp -- renders many frames offscreen at successive ticks, through the wrap of the
// millisecond counter, and checks that memory stays flat and every colour is a number
//
//   frame_soak [--scene boxes|spheres] [--frames N] [--start-tick T] [--tick-step S]
//              [--max-growth-kb K] [--memory-every N] [--threads N]
//
// Memory is watched two ways after a warm-up: the bytes malloc has handed out and not had
// back, and the resident size. The driver allocates and frees within every frame, so both
// wander; a leak shows as the lowest heap in use over the last frames standing above the
// lowest over the first ones (by more than 512 kB), or as the resident size growing by more
// than K kB (default 3072: it moves in steps of about 1 MB as the driver maps and unmaps its
// buffers).
//
// Each frame is a whole frame step at the smallest trace resolution. The first frame, at tick
// 0, is kept as the reference: whenever the counter comes round to 0 again the camera must be
// the start camera and the mesh (every vertex with its colour, and every quad by its corners'
// positions, whichever thread made them in what order) the start mesh. Without
// --start-tick the run starts so that the counter wraps from 4294967295 to 0 halfway through.
// Exit status 0 when every check held, 1 when one failed, 2 for bad options.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "messages/messages.h"
#include "shell/offscreen.h"
#include "shell/platform.h"
#include "shell/shell.h"
#include "tools/common/options.h"
#include "tools/common/scene_choice.h"

// AddressSanitizer keeps freed memory in quarantine, so the resident size grows with every
// allocation that the OpenGL driver makes and frees, and ThreadSanitizer's allocator keeps its
// own books; there the growth is reported, not judged.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool memoryJudged = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool memoryJudged = false;
#else
constexpr bool memoryJudged = true;
#endif
#else
constexpr bool memoryJudged = true;
#endif

namespace {

constexpr int soakResolution = 0;       // the smallest row of the resolution table
constexpr long memorySampleFrames = 1000;
constexpr long maxReportedFaults = 5;   // a broken frame usually repeats: say it a few times
constexpr long heapWindowFrames = 500;           // frames over which the lowest heap is taken
constexpr long maxHeapGrowthBytes = 512 * 1024;  // what the driver's own wandering stays within

struct SoakOptions {
    SceneName scene = SceneName::boxes;
    int frames = 100000;
    uint32_t startTick = 0;
    bool startTickGiven = false;
    uint32_t tickStep = 16;  // about one frame at 60 frames a second
    int maxGrowthKb = 3072;
    int memoryEvery = 0;  // when positive, print the resident size every this many frames
    int threads = 1;      // that sample each frame
};

// A frame's mesh in a form that does not depend on which thread made which vertex or quad
// when: its vertices (column, row, the colour's bits) and its quads (the corners' columns and
// rows), each sorted.
using VertexKey = std::array<int32_t, 5>;
using QuadKey = std::array<int32_t, 8>;
struct MeshKeys {
    std::vector<VertexKey> vertices;
    std::vector<QuadKey> quads;
};

// The camera and mesh of the frame at tick 0, as the first frame drew them, and room for the
// mesh of a later frame. Made once, so that the checks allocate nothing while the memory is
// watched.
struct Reference {
    Camera view;
    MeshKeys mesh;
    MeshKeys scratch;
};

long faults = 0;

void fault(long frame, uint32_t tick, const std::string& what)
{
    if (++faults <= maxReportedFaults)
        std::fprintf(stderr, "frame_soak: frame %ld, tick %u: %s\n", frame, tick, what.c_str());
}

// Resident memory of this process in kB, from the kernel's status file; -1 if unreadable.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Bytes that malloc has handed out and not had back, from its arenas and its own mappings.
long heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

bool parseOptions(int argc, char** argv, SoakOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "frame_soak: %s needs a value\n", name.c_str());
            return false;
        }
        std::string value = argv[++i];
        bool ok = false;
        if (name == "--scene")
            ok = parseSceneName(value, options.scene);
        else if (name == "--frames")
            ok = parseCount(value, options.frames) && options.frames > 0;
        else if (name == "--start-tick")
            ok = options.startTickGiven = parseUnsigned32(value, options.startTick);
        else if (name == "--tick-step")
            ok = parseUnsigned32(value, options.tickStep);
        else if (name == "--max-growth-kb")
            ok = parseCount(value, options.maxGrowthKb);
        else if (name == "--memory-every")
            ok = parseCount(value, options.memoryEvery) && options.memoryEvery > 0;
        else if (name == "--threads")
            ok = parseThreadCount(value.c_str(), options.threads);
        else {
            std::fprintf(stderr, "frame_soak: unknown option %s\n", name.c_str());
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "frame_soak: bad value for %s: %s\n", name.c_str(), value.c_str());
            return false;
        }
    }
    if (!options.startTickGiven)
        options.startTick = 0u - static_cast<uint32_t>(options.frames / 2) * options.tickStep;
    return true;
}

// One frame as the main loop draws it: the frame step, then the swap.
void drawFrameAt(uint32_t tick)
{
    setOffscreenTicks(tick);
    frameStep(renderer, windowState);
    platformSwapBuffers();
}

void keyMesh(MeshKeys& keys)
{
    const SampleStore& store = sampleStoreOf(sampler);
    keys.vertices.clear();
    keys.quads.clear();
    for (int slot = 0; slot < store.slotsUsed; ++slot) {
        const int32_t* position = &store.vertexPositions[positionComponents * slot];
        if (position[0] < 0)
            continue;  // left empty by its thread
        VertexKey key = {position[0], position[1], 0, 0, 0};
        std::memcpy(&key[2], &store.vertexColours[colourComponents * slot], 3 * sizeof(float));
        keys.vertices.push_back(key);
    }
    for (int q = 0; q < store.quadIndexCount; q += cornersPerQuad) {
        QuadKey key{};
        for (int k = 0; k < cornersPerQuad; ++k) {
            const int32_t* position =
                &store.vertexPositions[positionComponents * store.quadIndices[q + k]];
            key[2 * k] = position[0];
            key[2 * k + 1] = position[1];
        }
        keys.quads.push_back(key);
    }
    std::sort(keys.vertices.begin(), keys.vertices.end());
    std::sort(keys.quads.begin(), keys.quads.end());
}

void keepReference(Reference& reference)
{
    reference.view = renderer.camera;
    keyMesh(reference.mesh);
    // Every later frame at tick 0 is the same frame: room for twice its mesh is plenty.
    reference.scratch.vertices.reserve(2 * reference.mesh.vertices.size());
    reference.scratch.quads.reserve(2 * reference.mesh.quads.size());
}

bool sameMesh(Reference& reference)
{
    keyMesh(reference.scratch);
    return reference.scratch.vertices == reference.mesh.vertices &&
           reference.scratch.quads == reference.mesh.quads;
}

bool sameCamera(const Camera& a, const Camera& b)
{
    return std::memcmp(&a, &b, sizeof(Camera)) == 0;
}

// What every frame must hold: a mesh, finite colours, quads only over existing vertices.
void checkFrame(long frame, uint32_t tick)
{
    const SampleStore& store = sampleStoreOf(sampler);
    if (store.samplesUsed <= 0 || store.quadIndexCount <= 0) {
        fault(frame, tick, "the frame drew no mesh");
        return;
    }
    for (int slot = 0; slot < store.slotsUsed; ++slot) {
        if (store.vertexPositions[positionComponents * slot] < 0)
            continue;  // left empty
        const float* colour = &store.vertexColours[colourComponents * slot];
        if (!std::isfinite(colour[0]) || !std::isfinite(colour[1]) || !std::isfinite(colour[2])) {
            fault(frame, tick, "vertex " + std::to_string(slot) +
                                   " has a colour component that is not a finite number");
            break;
        }
    }
    for (int i = 0; i < store.quadIndexCount; ++i) {
        const uint32_t vertex = store.quadIndices[i];
        if (vertex >= static_cast<uint32_t>(store.slotsUsed) ||
            store.vertexPositions[positionComponents * vertex] < 0) {
            fault(frame, tick, "a quad names vertex " + std::to_string(vertex) + " of " +
                                   std::to_string(store.slotsUsed) + ", or an empty one");
            break;
        }
    }
}

// Back at tick 0 after the counter wrapped: the start camera, animation time and mesh.
void checkBackAtStart(long frame, Reference& reference)
{
    if (!sameCamera(renderer.camera, reference.view))
        fault(frame, 0, "the camera at tick 0 differs from the start camera");
    if (animTime(0) != 0.0f)
        fault(frame, 0, "the animation time at tick 0 is not 0");
    if (!sameMesh(reference))
        fault(frame, 0, "the mesh at tick 0 differs from the start mesh");
}

}  // namespace

int main(int argc, char** argv)
{
    SoakOptions options;
    if (!parseOptions(argc, argv, options))
        return 2;

    renderer.hooks = FrameHooks{sceneHooksOf(options.scene), shellServices};
    renderer.scene = &scene;
    renderer.sampler = &sampler;
    if (!startSamplingThreads(options.threads)) {
        std::fprintf(stderr, "frame_soak: the sampling threads could not be started\n");
        return 1;
    }
    setOffscreenTicks(0);
    if (!openRenderWindow(messageText(Message::windowCaption), startWidth, startHeight,
                          startColourBits, 0)) {
        std::fprintf(stderr, "frame_soak: the offscreen rendering context could not be opened\n");
        return 1;
    }
    changeRenderSettings(renderer.settings, soakResolution, startGridStep, false, false);
    applyDisplayMapping(renderer, windowState, windowState.width, windowState.height);

    Reference reference;
    drawFrameAt(0);
    checkFrame(0, 0);
    keepReference(reference);

    long warmFrame = std::min<long>(memorySampleFrames, options.frames / 10);
    long warmKb = residentKb();
    long peakKb = warmKb;
    long firstHeapLow = LONG_MAX;  // lowest heap in use just after the warm-up ...
    long lastHeapLow = LONG_MAX;   // ... and over the last frames
    long wraps = 0;
    long backAtStart = 0;
    uint32_t tick = options.startTick;
    for (long frame = 1; frame <= options.frames; ++frame) {
        drawFrameAt(tick);
        checkFrame(frame, tick);
        if (tick == 0) {
            checkBackAtStart(frame, reference);
            ++backAtStart;
        }
        if (frame == warmFrame)
            warmKb = residentKb();
        if (frame > warmFrame && frame <= warmFrame + heapWindowFrames)
            firstHeapLow = std::min(firstHeapLow, heapInUse());
        if (frame > options.frames - heapWindowFrames)
            lastHeapLow = std::min(lastHeapLow, heapInUse());
        if (frame % memorySampleFrames == 0)
            peakKb = std::max(peakKb, residentKb());
        if (options.memoryEvery > 0 && frame % options.memoryEvery == 0)
            std::printf("frame %ld: resident %ld kB, heap in use %ld bytes\n", frame, residentKb(),
                        heapInUse());
        uint32_t next = tick + options.tickStep;  // wraps modulo 2^32, as the counter does
        if (next < tick)
            ++wraps;
        tick = next;
    }
    long endKb = residentKb();
    peakKb = std::max(peakKb, endKb);
    closeRenderWindow();
    stopSamplingThreads();

    long growthKb = endKb - warmKb;
    long heapGrowth = lastHeapLow - firstHeapLow;
    if (memoryJudged && growthKb > options.maxGrowthKb) {
        std::fprintf(stderr, "frame_soak: resident memory grew by %ld kB after frame %ld\n",
                     growthKb, warmFrame);
        ++faults;
    }
    if (memoryJudged && heapGrowth > maxHeapGrowthBytes) {
        std::fprintf(stderr, "frame_soak: the lowest heap in use grew by %ld bytes\n",
                     heapGrowth);
        ++faults;
    }
    std::printf("frame_soak: %s: %d frames at %s trace pixels on %d threads, ticks %u + %u per "
                "frame, "
                "%ld wraps of the counter, %ld frames back at tick 0 matched the start; resident "
                "memory %ld kB after frame %ld, %ld kB at the end, peak %ld kB, growth %ld kB "
                "(limit %d kB%s); lowest heap in use %ld bytes after the warm-up, %ld bytes over "
                "the last %ld frames; %ld faults\n",
                sceneNameText(options.scene), options.frames,
                (std::to_string(renderer.settings.traceWidth) + "x" +
                 std::to_string(renderer.settings.traceHeight))
                    .c_str(),
                options.threads,
                options.startTick, options.tickStep, wraps, backAtStart, warmKb, warmFrame, endKb,
                peakKb, growthKb, options.maxGrowthKb,
                memoryJudged ? "" : ", not judged under a sanitizer", firstHeapLow,
                lastHeapLow, heapWindowFrames, faults);
    return faults == 0 ? 0 : 1;
}
