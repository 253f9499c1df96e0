// shot.h -- rtshot's outputs read back for tests: the picture, the samples, the statistics
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tools/common/image.h"

struct SampleRow {
    int column;
    int row;
    uint32_t signature;
    float colour[3];
};

struct Shot {
    ToolRun run;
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
