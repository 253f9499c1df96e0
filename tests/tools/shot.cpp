// shot.cpp -- rtshot's outputs read back for tests
#include "tests/tools/shot.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "frame/frame.h"
#include "rtshot/samples_file.h"
#include "scenes/boxes/box_scene.h"
#include "scenes/spheres/sphere_scene.h"
#include "tools/common/headless.h"

std::string rtshotPath()
{
    return RTSHOT_PATH;
}

// A file that cannot be opened fails at the header check, with the same message as a wrong header.
// A bad header leaves samples as it was; a malformed line leaves the rows read before it.
bool readSamplesFile(const std::string& path, std::vector<SampleRow>& samples, std::string& error)
{
    std::ifstream stream(path);
    std::string line;
    if (!std::getline(stream, line) || line != "column\trow\tsignature\tred\tgreen\tblue") {
        error = path + ": missing or wrong header";
        return false;
    }
    samples.clear();
    int lineNumber = 1;
    while (std::getline(stream, line)) {
        ++lineNumber;
        std::istringstream fields(line);
        std::string column, row, signature, colour[3];
        std::getline(fields, column, '\t');
        std::getline(fields, row, '\t');
        std::getline(fields, signature, '\t');
        for (std::string& c : colour)
            std::getline(fields, c, '\t');
        SampleRow sample{};
        char* end = nullptr;
        // Reading the last colour sets end of file only when no tab follows it, so a line with a
        // seventh field, or even a trailing tab, is malformed. A line with too few fields leaves
        // the last colour empty.
        bool ok = !column.empty() && !colour[2].empty() && fields.eof();
        sample.column = static_cast<int>(std::strtol(column.c_str(), &end, 10));
        // The conversion must have stopped at the end of the text: "12x" leaves end at the x and
        // fails the line.
        ok = ok && *end == '\0';
        sample.row = static_cast<int>(std::strtol(row.c_str(), &end, 10));
        ok = ok && *end == '\0';
        sample.signature = static_cast<uint32_t>(std::strtoul(signature.c_str(), &end, 10));
        ok = ok && *end == '\0';
        for (int c = 0; c < 3; ++c) {
            sample.colour[c] = std::strtof(colour[c].c_str(), &end);
            ok = ok && *end == '\0';
        }
        if (!ok) {
            error = path + ": line " + std::to_string(lineNumber) + " malformed: " + line;
            return false;
        }
        samples.push_back(sample);
    }
    return true;
}

Shot takeShot(const std::vector<std::string>& arguments, const ScratchFolder& scratch,
              const std::string& workingDirectory)
{
    std::string pngPath = scratch.path + "/frame.png";
    std::string samplesPath = scratch.path + "/frame.samples";
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"--png", pngPath, "--samples", samplesPath, "--stats"});
    Shot shot;
    shot.run = runTool(rtshotPath(), all, workingDirectory);
    // Stop here, so that the problem carries the tool's own message rather than a complaint about
    // files it did not write.
    if (shot.run.exitStatus != 0) {
        shot.problem = "rtshot exited with " + std::to_string(shot.run.exitStatus) + ": " +
                       shot.run.err;
        return shot;
    }
    std::string error;
    if (!readPng(pngPath, shot.picture, error) ||
        !readSamplesFile(samplesPath, shot.samples, error)) {
        shot.problem = error;
        return shot;
    }
    for (const std::string& line : linesOf(shot.run.out)) {
        // A statistics line is split at its first ": ", so "quads: 12" is stored as 12 under
        // "quads". Lines without that separator are skipped.
        size_t colon = line.find(": ");
        if (colon != std::string::npos)
            shot.stats[line.substr(0, colon)] = std::strtod(line.c_str() + colon + 2, nullptr);
    }
    return shot;
}

Shot shotInProcess(const FrameRequest& request, int threads)
{
    Shot shot;
    // The scenes as a new process has them: the sphere scene's colours come from a generator
    // that every set-up advances.
    boxes::boxScene = boxes::BoxScene();
    spheres::sphereScene = spheres::SphereScene();
    // The threads run before the frame is opened and stop after it is closed; the early return
    // below has to stop them too.
    if (!startSamplingThreads(threads)) {
        shot.problem = "the sampling threads could not be started";
        return shot;
    }
    std::string error;
    if (!openHeadless(request, error)) {
        stopSamplingThreads();
        shot.problem = "no offscreen frame: " + error;
        return shot;
    }
    renderHeadlessFrame(request.tick);
    // A failed read does not return: the samples and counts are still collected, and the closing
    // calls at the end still run.
    if (!readHeadlessFrame(shot.picture, error))
        shot.problem = "the frame could not be read: " + error;
    // store and rays refer to the renderer's own data, so everything wanted from them is copied
    // into shot before closeHeadless.
    const SampleStore& store = sampleStoreOf(*renderer.sampler);
    for (int slot : samplesInFileOrder()) {
        const Sample& sample = store.pool[slot];
        const int32_t* position = &store.vertexPositions[positionComponents * slot];
        shot.samples.push_back(SampleRow{position[0], position[1], sample.signature,
                                         {sample.colour.x, sample.colour.y, sample.colour.z}});
    }
    const RayCounters& rays = renderer.rayCounters;
    shot.stats = {{"raysTotal", rays.raysTotal},         {"primaryRays", rays.primaryRays},
                  {"shadowRays", rays.shadowRays},       {"shadowCacheHits", rays.shadowCacheHits},
                  {"samples", store.samplesUsed},        {"quads", store.quadIndexCount / cornersPerQuad}};
    closeHeadless();
    stopSamplingThreads();
    return shot;
}

// Cells are stored row by row: with w = 5, column 3 of row 2 is cell 13. Each sample must lie
// inside w by h, since the index is not checked. If two share a cell, the later one is kept.
SampleGrid::SampleGrid(const std::vector<SampleRow>& samples, int w, int h)
    : width(w), height(h), position(static_cast<size_t>(w) * h, -1)
{
    for (size_t i = 0; i < samples.size(); ++i)
        position[static_cast<size_t>(samples[i].row) * w + samples[i].column] = static_cast<int>(i);
}

int SampleGrid::at(int column, int row) const
{
    // Without this check, column = width would read the first cell of the next row. Outside the
    // grid and a cell without a sample both give -1.
    if (column < 0 || row < 0 || column >= width || row >= height)
        return -1;
    return position[static_cast<size_t>(row) * width + column];
}

// Column and row are left out, so samples at different places can match. Colours are compared with
// no tolerance.
bool sameSample(const SampleRow& a, const SampleRow& b)
{
    return a.signature == b.signature && a.colour[0] == b.colour[0] &&
           a.colour[1] == b.colour[1] && a.colour[2] == b.colour[2];
}

// Clamped but not rounded: 0.5 gives 127.5, and 1.7 gives 255.
double toByte(float component)
{
    return std::min(1.0, std::max(0.0, static_cast<double>(component))) * 255.0;
}

// grid must be built from shot.samples, as its positions index that list, and (x, y) must lie
// inside the picture. why is written only on failure.
bool drawnBetweenCorners(const Shot& shot, const SampleGrid& grid, int x, int y, std::string& why)
{
    const double tolerance = 1.5;  // rounding to bytes and of the interpolation
    // Picture rows count from the top and y from the bottom: at height 600, y = 0 is row 599.
    const unsigned char* drawn = pixelAt(shot.picture, x, shot.picture.height - 1 - y);
    for (int c = 0; c < 3; ++c) {
        // The range starts inside out, so that the first corner sets both ends.
        double low = 255.0;
        double high = 0.0;
        for (int corner = 0; corner < 4; ++corner) {
            // Corners 0 to 3 are (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1). The grid
            // therefore needs one more column and row than the pixels tested.
            int i = grid.at(x + corner % 2, y + corner / 2);
            if (i < 0) {
                why = "no sample at a corner of window pixel " + std::to_string(x) + ", " +
                      std::to_string(y);
                return false;
            }
            double value = toByte(shot.samples[static_cast<size_t>(i)].colour[c]);
            low = std::min(low, value);
            high = std::max(high, value);
        }
        // Corners spanning 100 to 120 accept bytes from 99 to 121.
        if (drawn[c] < low - tolerance || drawn[c] > high + tolerance) {
            why = "window pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                  " from the bottom) channel " + std::to_string(c) + " is " +
                  std::to_string(drawn[c]) + ", its corners span " + std::to_string(low) +
                  " to " + std::to_string(high);
            return false;
        }
    }
    return true;
}
