// main.cpp -- rtshot: renders one frame of either scene offscreen, or a sequence of them, and
// writes what it drew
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
#include "tools/common/output_target.h"
#include "tools/rtshot/samples_file.h"

namespace {

constexpr int exitOk = 0;
constexpr int exitFailure = 2;
// Each frame of a sequence has files of its own, all open until every one is written.
constexpr int maxSequence = 300;
constexpr uint32_t defaultTickStep = 40;  // 25 frames a second

struct ShotRequest {
    FrameRequest frame;
    std::string pngPath;
    std::string samplesPath;
    int sequence = 1;
    uint32_t tickStep = defaultTickStep;
    int threads = 1;
    bool drawGiven = false;
    DrawingPath draw = meshPath;
    bool stats = false;
    bool help = false;
    bool version = false;
};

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
        if (name == "--version") {
            request.version = true;
            continue;
        }
        bool takesValue = isFrameOption(name) || name == "--png" || name == "--samples" ||
                          name == "--threads" || name == "--sequence" || name == "--tick-step" ||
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
        } else if (name == "--sequence") {
            if (!parseCountFromTo(value, 1, maxSequence, request.sequence)) {
                error = "--sequence \"" + value + "\": the frame count is 1 to " +
                        std::to_string(maxSequence);
                return false;
            }
        } else if (name == "--tick-step") {
            if (!parseUnsigned32(value, request.tickStep)) {
                error = "--tick-step \"" + value +
                        "\": the step is a millisecond count from 0 to 4294967295";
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
    if (!request.help && !request.version && !request.frame.sceneGiven) {
        error = "--scene boxes|spheres is required";
        return false;
    }
    return true;
}

// The --stats lines of the frame just drawn.
std::string statsOf(const FrameTimes& times)
{
    const RayCounters& rays = renderer.rayCounters;
    char text[512];
    std::snprintf(text, sizeof text,
                  "raysTotal: %d\nprimaryRays: %d\nshadowRays: %d\nshadowCacheHits: %d\n"
                  "samples: %d\nquads: %d\nsamplingMs: %.3f\ndrawingMs: %.3f\n",
                  rays.raysTotal, rays.primaryRays, rays.shadowRays,
                  rays.shadowCacheHits, sampleStore.samplesUsed,
                  sampleStore.quadIndexCount / cornersPerQuad, times.samplingMs, times.drawingMs);
    return text;
}

// The outputs that were asked for, each under its temporary name until all are complete: one
// file of each kind for every frame of a sequence, or one device or FIFO for all of them.
struct Outputs {
    std::vector<OutputFile> pngs;
    std::vector<OutputFile> samples;

    std::vector<OutputFile*> all()
    {
        std::vector<OutputFile*> files;
        for (OutputFile& file : pngs)
            files.push_back(&file);
        for (OutputFile& file : samples)
            files.push_back(&file);
        return files;
    }
    // Where frame number frame goes: its own file, or the stream every frame shares.
    static OutputFile& ofFrame(std::vector<OutputFile>& files, int frame)
    {
        return files.size() == 1 ? files[0] : files[static_cast<size_t>(frame)];
    }
};

// path with the frame's number, as wide as the sequence's last, before its extension: a
// sequence of 60 writes shot-00.png to shot-59.png for shot.png.
std::string numberedPath(const std::string& path, int frame, int count)
{
    std::string number = std::to_string(frame);
    number.insert(0, std::to_string(count - 1).size() - number.size(), '0');
    size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    size_t dot = path.rfind('.');
    // A dot that starts the name (".hidden") is not an extension's.
    if (dot == std::string::npos || dot <= nameStart)
        return path + "-" + number;
    return path.substr(0, dot) + "-" + number + path.substr(dot);
}

// The files of one option: none when it was not given, one for a single frame or a device or
// FIFO, else one numbered file per frame. False with a message when the path cannot be used.
bool planOutput(const char* option, const std::string& path, int sequence,
                std::vector<OutputFile>& files, std::string& error)
{
    if (path.empty())
        return true;
    OutputTarget target;
    if (sequence > 1 && !resolveOutputTarget(path, target, error))
        return false;
    bool numbered = sequence > 1 && target.kind != TargetKind::stream;
    files.resize(numbered ? static_cast<size_t>(sequence) : 1);
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].option = option;
        files[i].path = numbered ? numberedPath(path, static_cast<int>(i), sequence) : path;
    }
    return true;
}

// Writes the frame just drawn to its files, each to its temporary name or straight to its
// device or FIFO.
bool writeFrame(Outputs& outputs, int frame, std::string& error)
{
    if (!outputs.pngs.empty()) {
        OutputFile& png = Outputs::ofFrame(outputs.pngs, frame);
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
        OutputFile& samples = Outputs::ofFrame(outputs.samples, frame);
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
bool renderFrames(const ShotRequest& request, Outputs& outputs, std::string& stats,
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
    if (!parseArguments(argc, argv, request, error))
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
    if (!request.pngPath.empty() && request.pngPath == request.samplesPath)
        return reportFailure("--png and --samples name the same file " +
                             quotedName(request.pngPath));

    // Signals end the tool from here on without leaving a temporary file; the offscreen
    // OpenGL's threads, started later, keep them blocked.
    startInterruptCleanup();
    // Every output is checked and opened first, so that a request that must fail writes
    // nothing and fails before any rendering.
    Outputs outputs;
    if (!planOutput("--png", request.pngPath, request.sequence, outputs.pngs, error) ||
        !planOutput("--samples", request.samplesPath, request.sequence, outputs.samples, error))
        return reportFailure(error);
    if (!openOutputFiles(outputs.all(), error))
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
