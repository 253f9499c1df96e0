// main.cpp -- rtshot: renders one frame of either scene offscreen and writes what it drew
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/common/headless.h"
#include "tools/common/image.h"
#include "tools/common/options.h"
#include "tools/common/output_file.h"
#include "tools/rtshot/samples_file.h"

namespace {

constexpr int exitOk = 0;
constexpr int exitFailure = 2;

struct ShotRequest {
    FrameRequest frame;
    std::string pngPath;
    std::string samplesPath;
    int threads = 1;
    bool stats = false;
    bool help = false;
};

const char* const usageHead =
    "usage: rtshot --scene boxes|spheres [--tick MS] [--resolution WxH] [--grid N]\n"
    "              [--lights 1|2] [--window WxH] [--overlays points,rects]\n"
    "              [--png FILE] [--samples FILE] [--stats] [--threads N]\n"
    "Renders the first frame after the scene's set-up without any display, as the\n"
    "program's frame step draws it.\n";

const char* const usageTail =
    "  --png FILE               the drawn frame as a PNG picture\n"
    "  --samples FILE           every sample of the frame in creation order:\n"
    "                           column, row, signature, red, green, blue (tab-separated)\n"
    "  --stats                  ray counters, sample and quad counts, times in ms\n"
    "  --threads N              threads that sample the frame, 1 to 256 (default 1); with\n"
    "                           more than 1 the samples file lists the samples row by row\n"
    "  --help                   this text\n";

int reportFailure(const std::string& problem)
{
    std::fprintf(stderr, "rtshot: %s\n", problem.c_str());
    return exitFailure;
}

// Strict: every argument must be an option this program knows, with its value.
bool parseArguments(int argc, char** argv, ShotRequest& request, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--stats") {
            request.stats = true;
            continue;
        }
        if (name == "--help") {
            request.help = true;
            continue;
        }
        bool takesValue =
            isFrameOption(name) || name == "--png" || name == "--samples" || name == "--threads";
        if (!takesValue) {
            error = "unknown option \"" + name + "\" (see rtshot --help)";
            return false;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        std::string value = argv[++i];
        if ((name == "--png" || name == "--samples") && value.empty()) {
            error = name + " needs a file name, not an empty one";
            return false;
        }
        if (name == "--threads") {
            if (!parseThreadCount(value.c_str(), request.threads)) {
                error = "--threads \"" + value + "\": " + threadCountRule;
                return false;
            }
        } else if (name == "--png") {
            request.pngPath = value;
        } else if (name == "--samples") {
            request.samplesPath = value;
        } else if (parseFrameOption(name, value, request.frame, error) != OptionResult::accepted) {
            return false;
        }
    }
    if (!request.help && !request.frame.sceneGiven) {
        error = "--scene boxes|spheres is required";
        return false;
    }
    return true;
}

void printStats(const FrameTimes& times)
{
    std::printf("raysTotal: %d\n", rayCounters.raysTotal);
    std::printf("primaryRays: %d\n", rayCounters.primaryRays);
    std::printf("shadowRays: %d\n", rayCounters.shadowRays);
    std::printf("shadowCacheHits: %d\n", rayCounters.shadowCacheHits);
    std::printf("samples: %d\n", sampleStore.samplesUsed);
    std::printf("quads: %d\n", sampleStore.quadIndexCount / cornersPerQuad);
    std::printf("samplingMs: %.3f\n", times.samplingMs);
    std::printf("drawingMs: %.3f\n", times.drawingMs);
}

// The outputs that were asked for, each under its temporary name until all are complete.
struct Outputs {
    OutputFile png;
    OutputFile samples;
};

void discardOutputs(Outputs& outputs)
{
    discardOutputFile(outputs.png);
    discardOutputFile(outputs.samples);
}

// Writes and closes each requested file under its temporary name.
bool writeOutputs(const ShotRequest& request, Outputs& outputs, std::string& error)
{
    if (!request.pngPath.empty()) {
        RgbaImage frame;
        if (!readHeadlessFrame(frame, error))
            return false;
        std::string pngError;
        if (!writePng(outputs.png.stream, frame, pngError)) {
            error = request.pngPath + ": " + pngError;
            return false;
        }
        if (!closeOutputFile(outputs.png, error))
            return false;
    }
    if (!request.samplesPath.empty()) {
        if (!writeSamples(outputs.samples.stream)) {
            error = request.samplesPath + ": writing failed";
            return false;
        }
        if (!closeOutputFile(outputs.samples, error))
            return false;
    }
    return true;
}

bool publishOutputs(const ShotRequest& request, Outputs& outputs, std::string& error)
{
    if (!request.pngPath.empty() && !publishOutputFile(outputs.png, error))
        return false;
    if (!request.samplesPath.empty() && !publishOutputFile(outputs.samples, error))
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    ShotRequest request;
    std::string error;
    if (!parseArguments(argc, argv, request, error))
        return reportFailure(error);
    if (request.help) {
        std::fputs(usageHead, stdout);
        std::fputs(frameOptionsUsage, stdout);
        std::fputs(usageTail, stdout);
        return exitOk;
    }
    if (!request.pngPath.empty() && request.pngPath == request.samplesPath)
        return reportFailure("--png and --samples name the same file \"" + request.pngPath + "\"");

    // The files are created first, so that an unwritable path fails before any rendering.
    Outputs outputs;
    if (!request.pngPath.empty() && !beginOutputFile(request.pngPath, outputs.png, error))
        return reportFailure(error);
    if (!request.samplesPath.empty() &&
        !beginOutputFile(request.samplesPath, outputs.samples, error)) {
        discardOutputs(outputs);
        return reportFailure(error);
    }

    if (!startSamplingThreads(request.threads))
        return reportFailure("the sampling threads could not be started");
    if (!openHeadless(request.frame, error)) {
        discardOutputs(outputs);
        return error.empty() ? exitFailure : reportFailure(error);
    }
    FrameTimes times = renderHeadlessFrame(request.frame.tick);
    bool written = writeOutputs(request, outputs, error);
    closeHeadless();
    stopSamplingThreads();
    if (!written || !publishOutputs(request, outputs, error)) {
        discardOutputs(outputs);
        return reportFailure(error);
    }
    if (request.stats)
        printStats(times);
    return exitOk;
}
