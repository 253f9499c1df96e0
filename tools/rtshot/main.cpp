// main.cpp -- rtshot: renders one frame of either scene offscreen and writes what it drew
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "tools/common/headless.h"
#include "tools/common/image.h"
#include "tools/common/interrupt_cleanup.h"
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
    bool drawGiven = false;
    DrawingPath draw = meshPath;
    bool stats = false;
    bool help = false;
};

const char* const usageHead =
    "usage: rtshot --scene boxes|spheres [--tick MS] [--resolution WxH] [--grid N]\n"
    "              [--lights 1|2] [--window WxH] [--overlays points,rects]\n"
    "              [--png FILE] [--samples FILE] [--stats] [--threads N]\n"
    "              [--draw mesh|image]\n"
    "Renders the first frame after the scene's set-up without any display, as the\n"
    "program's frame step draws it.\n";

const char* const usageTail =
    "  --png FILE               the drawn frame as a PNG picture\n"
    "  --samples FILE           every sample of the frame in creation order:\n"
    "                           column, row, signature, red, green, blue (tab-separated)\n"
    "  --stats                  ray counters, sample and quad counts, times in ms\n"
    "  --threads N              threads that sample the frame, 1 to 256 (default 1); with\n"
    "                           more than 1 the samples file lists the samples row by row\n"
    "  --draw mesh|image        how the picture is drawn: the mesh by OpenGL, or the image\n"
    "                           filled by the sampling threads (default: the image where\n"
    "                           OpenGL draws in software, else the mesh); the same picture\n"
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
            isFrameOption(name) || name == "--png" || name == "--samples" || name == "--threads" ||
            name == "--draw";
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
        if (name == "--draw") {
            if (!parseDrawingPath(value.c_str(), request.draw)) {
                error = "--draw \"" + value + "\": " + drawingPathRule;
                return false;
            }
            request.drawGiven = true;
        } else if (name == "--threads") {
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
    std::vector<OutputFile*> all() { return {&png, &samples}; }
};

// Writes every requested file, to its temporary name or straight to its device or FIFO.
bool writeOutputs(Outputs& outputs, std::string& error)
{
    if (outputs.png.stream != nullptr) {
        RgbaImage frame;
        if (!readHeadlessFrame(frame, error))
            return false;
        std::string pngError;
        int writeError = 0;
        if (!writePng(outputs.png.stream, frame, pngError, writeError)) {
            error = writeError != 0 ? writeFailure(outputs.png, writeError)
                                    : quotedName(outputs.png.path) + ": " + pngError;
            return false;
        }
    }
    if (outputs.samples.stream != nullptr) {
        errno = 0;
        if (!writeSamples(outputs.samples.stream)) {
            error = writeFailure(outputs.samples, errno != 0 ? errno : EIO);
            return false;
        }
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
    if (!parseArguments(argc, argv, request, error))
        return reportFailure(error);
    if (request.help) {
        std::fputs(usageHead, stdout);
        std::fputs(frameOptionsUsage, stdout);
        std::fputs(usageTail, stdout);
        return flushStandardOutput(error) ? exitOk : reportFailure(error);
    }
    if (!request.pngPath.empty() && request.pngPath == request.samplesPath)
        return reportFailure("--png and --samples name the same file " +
                             quotedName(request.pngPath));

    // Signals end the tool from here on without leaving a temporary file; the offscreen
    // OpenGL's threads, started later, keep them blocked.
    startInterruptCleanup();
    // Every output is checked and opened first, so that a request that must fail writes
    // nothing and fails before any rendering.
    Outputs outputs;
    outputs.png.option = "--png";
    outputs.png.path = request.pngPath;
    outputs.samples.option = "--samples";
    outputs.samples.path = request.samplesPath;
    if (!openOutputFiles(outputs.all(), error))
        return reportFailure(error);

    // Made after the signals are blocked, the sampling threads keep them blocked too.
    if (!startSamplingThreads(request.threads)) {
        discardOutputFiles(outputs.all());
        return reportFailure("the sampling threads could not be started");
    }
    if (request.drawGiven)
        requestDrawingPath(request.draw);
    if (!openHeadless(request.frame, error)) {
        discardOutputFiles(outputs.all());
        return error.empty() ? exitFailure : reportFailure(error);
    }
    FrameTimes times = renderHeadlessFrame(request.frame.tick);
    bool written = writeOutputs(outputs, error);
    closeHeadless();
    stopSamplingThreads();
    bool finished = written && finishOutputFiles(outputs.all(), error);
    // The statistics follow whatever went to standard output as a file (/dev/stdout), and
    // reach it before any file takes its name: a failed request leaves no file behind.
    if (finished && request.stats)
        printStats(times);
    if (!finished || !flushStandardOutput(error) || !publishOutputFiles(outputs.all(), error)) {
        discardOutputFiles(outputs.all());
        return reportFailure(error);
    }
    return exitOk;
}
