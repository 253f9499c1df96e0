// shot.h -- rtshot's outputs read back for tests: the picture, the samples, the statistics
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tools/common/image.h"
#include "tools/common/options.h"

struct SampleRow {
    int column;
    int row;
    uint32_t signature;
    float colour[3];
};

struct Shot {
    ToolRun run;                          // rtshot's run; empty for a frame made in-process
    RgbaImage picture;                    // empty unless the PNG could be read
    std::vector<SampleRow> samples;       // in the file's order
    std::map<std::string, double> stats;  // from --stats
    std::string problem;                  // why the outputs could not be read, if they could not
};

// The path of the rtshot binary of this build.
std::string rtshotPath();

// Runs rtshot with the arguments plus --png, --samples and --stats into scratch, from the
// folder workingDirectory, and reads everything back.
Shot takeShot(const std::vector<std::string>& arguments, const ScratchFolder& scratch,
              const std::string& workingDirectory = sourceRoot());

// The frame of the request made in this process as a new rtshot process makes it (the
// scenes' records made afresh), on that many sampling threads, by the drawing path the renderer would choose: its picture, its samples in
// rtshot's order and its counts (raysTotal, primaryRays, shadowRays, shadowCacheHits,
// samples, quads). problem says why there is none.
Shot shotInProcess(const FrameRequest& request, int threads);

// Reads a samples file; false with a reason when its header or any line is malformed.
bool readSamplesFile(const std::string& path, std::vector<SampleRow>& samples,
                     std::string& error);

// Lowest 6 bits of a signature: which object the primary ray hit (0 for none).
inline int primaryHitIndex(uint32_t signature)
{
    return static_cast<int>(signature & 63u);
}

// An RGBA pixel of a picture, x from the left, y from the top.
inline const unsigned char* pixelAt(const RgbaImage& image, int x, int y)
{
    return &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
}

// By trace pixel: the position of its sample in a shot's list, or -1.
struct SampleGrid {
    int width = 0;
    int height = 0;
    std::vector<int> position;

    SampleGrid(const std::vector<SampleRow>& samples, int w, int h);
    int at(int column, int row) const;
};

// The same signature and colour, bit for bit.
bool sameSample(const SampleRow& a, const SampleRow& b);

// A colour component as the 8-bit frame buffer stores it.
double toByte(float component);

// At grid step 1 with one window pixel per trace pixel, window pixel (x, y from the bottom) is
// filled from the samples at its four corners (x, y) to (x + 1, y + 1): each of its channels
// lies between theirs. False with the details when it does not.
bool drawnBetweenCorners(const Shot& shot, const SampleGrid& grid, int x, int y, std::string& why);
