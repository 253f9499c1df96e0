// main.cpp -- rtbench: what a frame costs at each grid step, against tracing every pixel
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "shell/shell.h"
#include "common/headless.h"
#include "common/image.h"
#include "common/options.h"
#include "common/output_file.h"
#include "common/tool_start.h"
#include "rtbench/bench_request.h"
#include "rtbench/measure.h"
#include "rtbench/progress.h"
#include "rtbench/summary.h"

namespace {

int reportFailure(const std::string& problem)
{
    return reportToolFailure("rtbench", problem);
}

// Ticks spread evenly over one revolution of the camera, rounded to the millisecond.
std::vector<uint32_t> ticksOverOneRevolution(int count)
{
    const double revolution = std::round(cameraRevolutionMs());
    std::vector<uint32_t> ticks;
    for (int i = 0; i < count; ++i)
        ticks.push_back(static_cast<uint32_t>(std::lround(i * revolution / count)));
    return ticks;
}

Configuration configurationFor(const FrameRequest& frame)
{
    Configuration c;
    c.threads = samplingThreadCount();
    c.scene = sceneNameText(frame.scene);
    c.width = frame.traceSize.width;
    c.height = frame.traceSize.height;
    c.gridStep = frame.gridStep;
    c.lights = frame.lightCount;
    c.windowWidth = frame.windowWidth;
    c.windowHeight = frame.windowHeight;
    c.draw = drawingPathName(renderer.pathInForce);
    return c;
}

// The adaptive frame that was just measured against the per-pixel one of the same tick,
// whose mesh is drawn again under the adaptive frame's display mapping, so that both place
// every trace pixel at the same window pixel. Compared over the adaptive mesh's area.
bool compareWithReference(const FrameRequest& frame, const KeptMesh& referenceMesh,
                          FrameFigures& figures, std::string& error)
{
    RgbaImage adaptive;
    RgbaImage reference;
    if (!readHeadlessFrame(adaptive, error))
        return false;
    drawKeptMesh(referenceMesh);
    if (!readHeadlessFrame(reference, error))
        return false;
    ImageDifference difference = compareImages(reference, adaptive, meshWindowRect(frame));
    figures.psnr = difference.psnr;
    figures.shareOverThreshold = difference.shareOverThreshold;
    return true;
}

// Every configuration of one scene at one resolution: at each tick the per-pixel frame, then
// each grid step's frame. The reference comes first in the list.
bool measureResolution(const BenchRequest& request, FrameRequest frame,
                       std::vector<Configuration>& configurations, ProgressReporter& progress,
                       std::string& error)
{
    const Resolution& trace = frame.traceSize;
    const double work = frameWork(trace.width, trace.height);
    std::vector<uint32_t> ticks = ticksOverOneRevolution(request.tickCount);
    frame.gridStep = referenceGridStep;
    configurations.assign(1, configurationFor(frame));
    for (int step : request.gridSteps) {
        FrameRequest adaptive = frame;
        adaptive.gridStep = step;
        configurations.push_back(configurationFor(adaptive));
    }
    KeptMesh referenceMesh;
    for (uint32_t tick : ticks) {
        frame.gridStep = referenceGridStep;
        FrameFigures reference = measureFrame(frame, tick);
        reference.psnr = std::numeric_limits<double>::infinity();  // it is its own reference
        keepMesh(referenceMesh);
        reference.floor = measurePresentationFloor();
        configurations[0].frames.push_back(reference);
        progress.frameDone(work);
        for (size_t k = 0; k < request.gridSteps.size(); ++k) {
            FrameRequest adaptive = frame;
            adaptive.gridStep = request.gridSteps[k];
            FrameFigures figures = measureFrame(adaptive, tick);
            figures.rayRatio =
                static_cast<double>(figures.rays.raysTotal) / reference.rays.raysTotal;
            figures.samplingRatio = figures.times.samplingCpuMs / reference.times.samplingCpuMs;
            if (!compareWithReference(adaptive, referenceMesh, figures, error))
                return false;
            // After the comparison has read the frame, which the floor's picture covers.
            figures.floor = measurePresentationFloor();
            configurations[k + 1].frames.push_back(figures);
            progress.frameDone(work);
        }
    }
    return true;
}

// Writes text to a file that was asked for; false with a message naming the cause.
bool writeText(OutputFile& file, const std::string& text, std::string& error)
{
    if (file.stream == nullptr)
        return true;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file.stream) == text.size())
        return true;
    error = writeFailure(file, errno != 0 ? errno : EIO);
    return false;
}

// The table goes out row by row, so that a failed standard output stops the run at once.
bool printRow(const Configuration& configuration, std::string& error)
{
    printTableRow(stdout, configuration);
    return flushStandardOutput(error);
}

// The paths measured: those asked for in turn, or else once the one that suits the renderer.
size_t drawingRuns(const BenchRequest& request)
{
    return std::max<size_t>(request.drawingPaths.size(), 1);
}

void requestDrawingRun(const BenchRequest& request, size_t run)
{
    if (request.drawingPaths.empty())
        requestAutomaticDrawingPath(renderer);
    else
        requestDrawingPath(renderer, request.drawingPaths[run]);
}

// The whole run's size for the progress lines: the table's rows, their frames, and what the
// frames are estimated to cost.
void planProgress(const BenchRequest& request, ProgressReporter& progress)
{
    int perResolution = static_cast<int>(request.gridSteps.size()) + 1;  // with the reference
    int configurations = 0;
    double work = 0.0;
    const size_t runs = request.threadCounts.size() * drawingRuns(request);
    for (size_t run = 0; run < runs; ++run)
        for (size_t scene = 0; scene < request.scenes.size(); ++scene)
            for (const Resolution& size : request.traceSizes) {
                configurations += perResolution;
                work += perResolution * static_cast<double>(request.tickCount) *
                        frameWork(size.width, size.height);
            }
    progress.plan(configurations, static_cast<long>(configurations) * request.tickCount, work);
}

// ", 8 threads", or nothing for one; the drawing path where several are measured.
std::string threadsText(int threads)
{
    return threads == 1 ? "" : ", " + std::to_string(threads) + " threads";
}

std::string drawingText(const BenchRequest& request)
{
    return request.drawingPaths.size() > 1
               ? std::string(", ") + drawingPathName(renderer.pathInForce) + " path"
               : "";
}

std::string configurationName(const Configuration& c, const BenchRequest& request)
{
    std::string grid = c.gridStep == referenceGridStep ? "every pixel"
                                                       : "grid " + std::to_string(c.gridStep);
    return c.scene + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " " + grid +
           threadsText(c.threads) + (request.drawingPaths.size() > 1 ? ", " + c.draw : "");
}

// Measures every scene, resolution and grid step, printing the table as it goes and the
// progress on standard error: in place on a terminal, else a line per configuration.
// Where one group of configurations is measured and written: the run's progress, what was
// measured so far (for the speed-ups) and the outputs.
struct BenchRun {
    ProgressReporter progress{stderr, isatty(fileno(stderr)) == 1};
    int configurationsBegun = 0;
    std::vector<Configuration> measured;
};

// One scene at one resolution with the threads and the drawing path in force: every grid step
// and the reference, into the table, the CSV files and the run's list.
bool measureGroup(const BenchRequest& request, const FrameRequest& frame, BenchRun& run,
                  BenchOutputs& outputs, std::string& error)
{
    const int group = static_cast<int>(request.gridSteps.size()) + 1;
    const Resolution& trace = frame.traceSize;
    run.progress.beginGroup(run.configurationsBegun + 1, run.configurationsBegun + group,
                            std::string(sceneNameText(frame.scene)) + " " +
                                std::to_string(trace.width) + "x" +
                                std::to_string(trace.height) +
                                threadsText(samplingThreadCount()) + drawingText(request));
    run.configurationsBegun += group;
    std::vector<Configuration> configurations;
    if (!measureResolution(request, frame, configurations, run.progress, error))
        return false;
    run.progress.clearLine();
    for (const Configuration& configuration : configurations) {
        if (!printRow(configuration, error) ||
            !writeText(outputs.csv, summaryCsvRow(configuration), error) ||
            !writeText(outputs.frames, framesCsvRows(configuration), error))
            return false;
        run.progress.configurationDone(configurationName(configuration, request),
                                       static_cast<int>(configuration.frames.size()));
    }
    run.measured.insert(run.measured.end(), configurations.begin(), configurations.end());
    return true;
}

// Every scene, resolution and grid step at each thread count and drawing path, printing the
// table as it goes and the progress on standard error: in place on a terminal, else a line
// per configuration.
bool runBenchmark(const BenchRequest& request, BenchOutputs& outputs, std::string& error)
{
    BenchRun run;
    planProgress(request, run.progress);
    printTableHeader(stdout);
    if (!flushStandardOutput(error) || !writeText(outputs.csv, summaryCsvHeader(), error) ||
        !writeText(outputs.frames, framesCsvHeader(), error))
        return false;
    // One store for every size of the run, made at the first set-up.
    for (const Resolution& size : request.traceSizes)
        renderer.traceCapacity = std::max(renderer.traceCapacity, size.width * size.height);
    // The thread counts and paths innermost, so that a scene and resolution are measured at
    // each close together in time, whatever the machine's speed does over the run.
    for (SceneName scene : request.scenes) {
        FrameRequest frame = request.frame;
        frame.scene = scene;
        frame.sceneGiven = true;
        frame.traceSize = request.traceSizes[0];
        if (!openHeadless(frame, error))
            return false;
        if (!beginPresentationFloor(frame.windowWidth, frame.windowHeight)) {
            error = messageText(Message::noPictureMemory);
            closeHeadless();
            return false;
        }
        for (const Resolution& size : request.traceSizes) {
            frame.traceSize = size;
            for (int threads : request.threadCounts) {
                if (!startSamplingThreads(threads)) {
                    error = messageWith(Message::benchThreadsNotStarted,
                                        {std::to_string(threads)});
                    closeHeadless();
                    return false;
                }
                for (size_t path = 0; path < drawingRuns(request); ++path) {
                    requestDrawingRun(request, path);
                    if (!measureGroup(request, frame, run, outputs, error)) {
                        closeHeadless();
                        return false;
                    }
                }
            }
        }
        closeHeadless();
    }
    stopSamplingThreads();
    if (request.threadCounts.size() > 1) {
        printScalingTable(stdout, run.measured);
        return flushStandardOutput(error);
    }
    return true;
}

}  // namespace

// Memory that runs out in the middle of the measurements ends the request as any failure
// does: one line, and no file left.
bool runBenchmarkWithinMemory(const BenchRequest& request, BenchOutputs& outputs,
                              std::string& error)
{
    try {
        return runBenchmark(request, outputs, error);
    } catch (const std::bad_alloc&) {
        closeHeadless();
        stopSamplingThreads();
        error = messageText(Message::noMeasurementMemory);
        return false;
    }
}

int main(int argc, char** argv)
{
    BenchRequest request;
    int exitStatus = toolExitOk;
    if (!startTool<BenchRequest>({"rtbench", parseBenchArguments, benchHelpText}, argc, argv,
                                 request, exitStatus))
        return exitStatus;
    fillDefaults(request);
    // Every output is checked and opened first, so that a request that must fail writes
    // nothing and fails before any frame.
    std::string error;
    BenchOutputs outputs;
    if (!openBenchOutputs(request, outputs, error))
        return reportFailure(error);
    // Both files complete on disk, and the table out, before either file takes its name.
    if (!runBenchmarkWithinMemory(request, outputs, error) || !finishOutputFiles(outputs.all(), error) ||
        !publishOutputFiles(outputs.all(), error)) {
        discardOutputFiles(outputs.all());
        return error.empty() ? toolExitFailure : reportFailure(error);
    }
    return toolExitOk;
}
