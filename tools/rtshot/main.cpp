// main.cpp -- rtshot: renders one frame of either scene offscreen, or a sequence of them, and
// writes what it drew
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "common/headless.h"
#include "common/image.h"
#include "common/interrupt_cleanup.h"
#include "common/options.h"
#include "common/output_file.h"
#include "common/output_target.h"
#include "rtshot/samples_file.h"
#include "rtshot/shot_request.h"

namespace {

constexpr int exitOk = 0;
constexpr int exitFailure = 2;

const char* const usageHead =
    "Usage: rtshot --scene boxes|spheres [OPTION]...\n"
    "Renders the first frame after the scene's set-up without any display, as the\n"
    "program's frame step draws it, and writes what it drew.\n"
    "\n"
    "Options:\n";

const char* const usageTail =
    "  --png FILE               the drawn frame as a PNG picture\n"
    "  --samples FILE           every sample of the frame in creation order:\n"
    "                           column, row, signature, red, green, blue (tab-separated)\n"
    "  --stats                  ray counters, sample and quad counts, times in ms\n"
    "  --sequence N             N frames one after the other, 1 to 300 (default 1), each\n"
    "                           file numbered before its extension (shot-00.png ...);\n"
    "                           a device or FIFO gets every frame in turn\n"
    "  --tick-step MS           milliseconds from one frame of a sequence to the next,\n"
    "                           0 to 4294967295 (default 40)\n"
    "  --threads N              threads that sample the frame, 1 to 256 (default 1); with\n"
    "                           more than 1 the samples file lists the samples row by row\n"
    "  --draw mesh|image        how the picture is drawn: the mesh by OpenGL, or the image\n"
    "                           filled by the sampling threads (default: the image where\n"
    "                           OpenGL draws in software, else the mesh); the same picture\n"
    "  --help                   this text\n"
    "  --version                the name and version\n";

int reportFailure(const std::string& problem)
{
    std::fprintf(stderr, "rtshot: %s\n", problem.c_str());
    return exitFailure;
}

// The --stats lines of the frame just drawn.
std::string statsOf(const FrameTimes& times)
{
    const RayCounters& rays = renderer.rayCounters;
    const SampleStore& store = sampleStoreOf(*renderer.sampler);
    char text[512];
    std::snprintf(text, sizeof text,
                  "raysTotal: %d\nprimaryRays: %d\nshadowRays: %d\nshadowCacheHits: %d\n"
                  "samples: %d\nquads: %d\nsamplingMs: %.3f\ndrawingMs: %.3f\n",
                  rays.raysTotal, rays.primaryRays, rays.shadowRays,
                  rays.shadowCacheHits, store.samplesUsed, store.quadIndexCount / cornersPerQuad,
                  times.samplingMs, times.drawingMs);
    return text;
}

// Writes the frame just drawn to its files, each to its temporary name or straight to its
// device or FIFO.
bool writeFrame(ShotOutputs& outputs, int frame, std::string& error)
{
    if (!outputs.pngs.empty()) {
        OutputFile& png = ShotOutputs::ofFrame(outputs.pngs, frame);
        RgbaImage picture;
        if (!readHeadlessFrame(picture, error))
            return false;
        std::string pngError;
        int writeError = 0;
        if (!writePng(png.stream, picture, pngError, writeError)) {
            error = writeError != 0 ? writeFailure(png, writeError)
                                    : quotedName(png.path) + ": " + pngError;
            return false;
        }
    }
    if (!outputs.samples.empty()) {
        OutputFile& samples = ShotOutputs::ofFrame(outputs.samples, frame);
        errno = 0;
        if (!writeSamples(samples.stream)) {
            error = writeFailure(samples, errno != 0 ? errno : EIO);
            return false;
        }
    }
    return true;
}

// The frames of the request one after the other, as the program's frame steps follow each
// other: each written as soon as it is drawn, its statistics added to stats.
bool renderFrames(const ShotRequest& request, ShotOutputs& outputs, std::string& stats,
                  std::string& error)
{
    for (int frame = 0; frame < request.sequence; ++frame) {
        // The tick wraps past 4294967295 as the programs' clock does.
        uint32_t tick = request.frame.tick + static_cast<uint32_t>(frame) * request.tickStep;
        FrameTimes times = renderHeadlessFrame(tick);
        if (!writeFrame(outputs, frame, error))
            return false;
        if (request.sequence > 1)
            stats += "frame: " + std::to_string(frame) + "\ntick: " + std::to_string(tick) + "\n";
        stats += statsOf(times);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file: a closed standard descriptor must not become a file's,
    // or the tool's own messages would be written into its outputs.
    if (!openClosedStandardDescriptors())
        return reportFailure(standardDescriptorsFailure);
    ShotRequest request;
    std::string error;
    if (!parseShotArguments(std::vector<std::string>(argv + 1, argv + argc), request, error))
        return reportFailure(error);
    if (request.help) {
        std::fputs(usageHead, stdout);
        std::fputs(frameOptionsUsage, stdout);
        std::fputs(usageTail, stdout);
        return flushStandardOutput(error) ? exitOk : reportFailure(error);
    }
    if (request.version) {
        std::fputs(programVersionText({"rtshot", ""}).c_str(), stdout);
        return flushStandardOutput(error) ? exitOk : reportFailure(error);
    }
    // Signals end the tool from here on without leaving a temporary file; the offscreen
    // OpenGL's threads, started later, keep them blocked.
    startInterruptCleanup();
    // Every output is checked and opened first, so that a request that must fail writes
    // nothing and fails before any rendering.
    ShotOutputs outputs;
    if (!openShotOutputs(request, outputs, error))
        return reportFailure(error);

    // Made after the signals are blocked, the sampling threads keep them blocked too.
    if (!startSamplingThreads(request.threads)) {
        discardOutputFiles(outputs.all());
        return reportFailure("the sampling threads could not be started");
    }
    if (request.drawGiven)
        requestDrawingPath(renderer, request.draw);
    if (!openHeadless(request.frame, error)) {
        discardOutputFiles(outputs.all());
        return error.empty() ? exitFailure : reportFailure(error);
    }
    std::string stats;
    bool written = renderFrames(request, outputs, stats, error);
    closeHeadless();
    stopSamplingThreads();
    bool finished = written && finishOutputFiles(outputs.all(), error);
    // The statistics follow whatever went to standard output as a file (/dev/stdout), and
    // reach it before any file takes its name: a failed request leaves no file behind.
    if (finished && request.stats)
        std::fputs(stats.c_str(), stdout);
    if (!finished || !flushStandardOutput(error) || !publishOutputFiles(outputs.all(), error)) {
        discardOutputFiles(outputs.all());
        return reportFailure(error);
    }
    return exitOk;
}
