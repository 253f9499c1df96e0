// main.cpp -- rtshot: renders one frame of either scene offscreen, or a sequence of them, and
// writes what it drew
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "shell/shell.h"
#include "common/headless.h"
#include "common/image.h"
#include "common/options.h"
#include "common/output_file.h"
#include "common/output_target.h"
#include "common/tool_start.h"
#include "rtshot/samples_file.h"
#include "rtshot/shot_request.h"

namespace {

int reportFailure(const std::string& problem)
{
    return reportToolFailure("rtshot", problem);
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
                                    : messageWith(Message::fileFault,
                                                  {quotedName(png.path), pngError});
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

// Memory that runs out while the frames are drawn and written ends the request as any
// failure does: one line, and no file left.
bool renderFramesWithinMemory(const ShotRequest& request, ShotOutputs& outputs,
                              std::string& stats, std::string& error)
{
    try {
        return renderFrames(request, outputs, stats, error);
    } catch (const std::bad_alloc&) {
        error = messageText(Message::noMemoryForFrames);
        return false;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ShotRequest request;
    int exitStatus = toolExitOk;
    if (!startTool<ShotRequest>({"rtshot", parseShotArguments, shotHelpText}, argc, argv, request,
                                exitStatus))
        return exitStatus;
    // Every output is checked and opened first, so that a request that must fail writes
    // nothing and fails before any rendering.
    std::string error;
    ShotOutputs outputs;
    if (!openShotOutputs(request, outputs, error))
        return reportFailure(error);

    // Made after the signals are blocked, the sampling threads keep them blocked too.
    if (!startSamplingThreads(request.threads)) {
        discardOutputFiles(outputs.all());
        return reportFailure(messageText(Message::shotThreadsNotStarted));
    }
    if (request.drawGiven)
        requestDrawingPath(renderer, request.draw);
    if (!openHeadless(request.frame, error)) {
        discardOutputFiles(outputs.all());
        return error.empty() ? toolExitFailure : reportFailure(error);
    }
    std::string stats;
    bool written = renderFramesWithinMemory(request, outputs, stats, error);
    closeHeadless();
    stopSamplingThreads();
    bool finished = written && finishOutputFiles(outputs.all(), error);
    // The statistics follow whatever went to standard output as a file (/dev/stdout, -), and
    // reach it before any file takes its name: a failed request leaves no file behind.
    if (finished && request.stats)
        std::fputs(stats.c_str(), stdout);
    if (!finished || !flushStandardOutput(error) || !publishOutputFiles(outputs.all(), error)) {
        discardOutputFiles(outputs.all());
        return reportFailure(error);
    }
    return toolExitOk;
}
