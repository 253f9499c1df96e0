// rtshot_test.cpp -- rtshot end to end, with no display: the help picture's corner, the
// adaptive frame against the per-pixel frame, the statistics, the overlays, --help and
// --version (the requests it refuses: rtshot_refusals_test; what its frames show of the
// engine, in-process: frame_properties_test)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/bmp_file.h"
#include "tests/support/run_tool.h"
#include "tests/tools/shot.h"
#include "tools/common/image.h"
#include "vexlar_version.h"

namespace {

std::string sceneLabel(const ::testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

// ---------------------------------------------------------------------------------------------
// The help picture lies additively over exactly the 256 rightmost window pixels and the bottom
// 256 x height / width rows, upright. Pictures of plain colours made here show it: a black one
// adds nothing, a white one saturates its corner to white.

// Writes a 24-bit BMP of 256 x 192 pixels, white where isWhite(x, y from the bottom) holds.
void writeKeysPicture(const std::string& path, const std::function<bool(int, int)>& isWhite)
{
    writeBmp(path, 256, 192, 24, false, [&isWhite](int x, int y) {
        return isWhite(x, 191 - y) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    });
}

struct OverlayWindow {
    int width;
    int height;
};

void PrintTo(const OverlayWindow& window, std::ostream* out)
{
    *out << window.width << " x " << window.height;
}

class RtshotHelpPicture : public ::testing::TestWithParam<OverlayWindow> {
protected:
    ScratchFolder stage;  // the working folder, with its own data/keys.bmp
    ScratchFolder output;

    Shot shootWith(const std::function<bool(int, int)>& isWhite)
    {
        std::string data = stage.path + "/data";
        mkdir(data.c_str(), 0755);
        writeKeysPicture(data + "/keys.bmp", isWhite);
        const OverlayWindow& window = GetParam();
        return takeShot({"--scene", "boxes", "--window",
                         std::to_string(window.width) + "x" + std::to_string(window.height)},
                        output, stage.path);
    }
};

TEST_P(RtshotHelpPicture, CoversExactlyTheBottomRightCorner)
{
    const OverlayWindow& window = GetParam();
    Shot plain = shootWith([](int, int) { return false; });
    ASSERT_TRUE(plain.problem.empty()) << plain.problem;
    EXPECT_EQ(plain.run.err, "");
    Shot white = shootWith([](int, int) { return true; });
    ASSERT_TRUE(white.problem.empty()) << white.problem;

    const int left = window.width - 256;
    const int top = window.height - 256 * window.height / window.width;  // 192 rows high
    int changedInside = 0;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const unsigned char* a = pixelAt(plain.picture, x, y);
            const unsigned char* b = pixelAt(white.picture, x, y);
            bool inside = x >= left && y >= top;
            if (inside) {
                ASSERT_TRUE(b[0] == 255 && b[1] == 255 && b[2] == 255)
                    << "window pixel " << x << ", " << y << " should be white";
                changedInside += (a[0] != 255 || a[1] != 255 || a[2] != 255) ? 1 : 0;
            } else {
                ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
                    << "window pixel " << x << ", " << y << " is outside the help picture";
            }
        }
    }
    // The white was added, not there already: most of the corner shows the ground.
    EXPECT_GT(changedInside, 256 * (window.height - top) * 9 / 10);
}

TEST_P(RtshotHelpPicture, StandsUprightAndUnmirrored)
{
    const OverlayWindow& window = GetParam();
    Shot plain = shootWith([](int, int) { return false; });
    ASSERT_TRUE(plain.problem.empty()) << plain.problem;
    // Only the picture's top-left quarter is white.
    Shot quarter = shootWith([](int x, int y) { return x < 128 && y >= 96; });
    ASSERT_TRUE(quarter.problem.empty()) << quarter.problem;

    const int left = window.width - 256;
    const int rows = 256 * window.height / window.width;
    const int margin = 8;  // filtering blurs the borders between the quarters
    for (int y = margin; y < rows - margin; ++y) {
        for (int x = margin; x < 256 - margin; ++x) {
            if (y > rows / 2 - margin && y < rows / 2 + margin)
                continue;
            if (x > 128 - margin && x < 128 + margin)
                continue;
            int wx = left + x;
            int wy = window.height - 1 - y;  // y counts from the bottom
            const unsigned char* a = pixelAt(plain.picture, wx, wy);
            const unsigned char* b = pixelAt(quarter.picture, wx, wy);
            bool white = x < 128 && y >= rows / 2;
            if (white) {
                ASSERT_TRUE(b[0] == 255 && b[1] == 255 && b[2] == 255)
                    << "corner pixel " << x << ", " << y << " from the bottom should be white";
            } else {
                ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
                    << "corner pixel " << x << ", " << y << " from the bottom should be unchanged";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, RtshotHelpPicture,
                         ::testing::Values(OverlayWindow{640, 480}, OverlayWindow{800, 600}),
                         [](const ::testing::TestParamInfo<OverlayWindow>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// ---------------------------------------------------------------------------------------------
// The adaptive frame (grid step 4) against the per-pixel frame (grid step 1) of the same tick.
// Samples: every traced sample of the adaptive frame is the per-pixel frame's sample at that
// pixel, bit for bit; every other one is the exact average of the two ends of its edge, whose
// signatures it shares. Picture: drawn at one window pixel per trace pixel, the adaptive mesh
// lies half a grid step (2 pixels) right of and above the per-pixel one; shifted back, the two
// are compared outside the help picture by PSNR over the RGB bytes and by the share of pixels
// with some channel more than 8/255 apart.

class RtshotAdaptiveAgainstPerPixel : public ::testing::TestWithParam<const char*> {};

// The traced samples of a frame at this grid step, by the sampler's own rules: grid points,
// cell centres, and edge midpoints whose ends differ. Interpolated midpoints are checked here.
int checkSamplesAgainstReference(const std::vector<SampleRow>& adaptive,
                                 const std::vector<SampleRow>& reference, int width, int height,
                                 int step)
{
    SampleGrid ours(adaptive, width, height);
    SampleGrid theirs(reference, width, height);
    int traced = 0;
    for (const SampleRow& s : adaptive) {
        int c = s.column;
        int r = s.row;
        // The size of the cell level the point was made at: the largest power of two below
        // the grid step dividing both coordinates.
        int h = step;
        while (h > 1 && !(c % h == 0 && r % h == 0))
            h /= 2;
        bool gridPoint = c % step == 0 && r % step == 0;
        bool centre = !gridPoint && (c / h) % 2 == 1 && (r / h) % 2 == 1;
        bool isTraced = gridPoint || centre;
        if (!isTraced) {
            // A midpoint: of a row edge when its column is odd at this level, else of a column.
            bool alongRow = (c / h) % 2 == 1;
            int a = alongRow ? ours.at(c - h, r) : ours.at(c, r - h);
            int b = alongRow ? ours.at(c + h, r) : ours.at(c, r + h);
            EXPECT_TRUE(a >= 0 && b >= 0) << "midpoint " << c << ", " << r << " lacks its ends";
            if (a < 0 || b < 0)
                continue;
            const SampleRow& first = adaptive[static_cast<size_t>(a)];
            const SampleRow& second = adaptive[static_cast<size_t>(b)];
            if (first.signature != second.signature) {
                isTraced = true;
            } else {
                EXPECT_EQ(s.signature, first.signature) << "interpolated " << c << ", " << r;
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(s.colour[k], (first.colour[k] + second.colour[k]) * 0.5f)
                        << "interpolated " << c << ", " << r << " channel " << k;
            }
        }
        if (isTraced) {
            ++traced;
            int i = theirs.at(c, r);
            EXPECT_GE(i, 0);
            if (i >= 0) {
                EXPECT_TRUE(sameSample(s, reference[static_cast<size_t>(i)]))
                    << "traced sample at " << c << ", " << r << ": signature " << s.signature
                    << " against " << reference[static_cast<size_t>(i)].signature;
            }
        }
    }
    return traced;
}

TEST_P(RtshotAdaptiveAgainstPerPixel, TracedSamplesAgreeAndPicturesDifferSlightly)
{
    const int width = 512;
    const int height = 384;
    ScratchFolder adaptiveFolder;
    ScratchFolder referenceFolder;
    Shot adaptive = takeShot({"--scene", GetParam(), "--window", "512x384"}, adaptiveFolder);
    Shot reference =
        takeShot({"--scene", GetParam(), "--window", "512x384", "--grid", "1"}, referenceFolder);
    ASSERT_TRUE(adaptive.problem.empty()) << adaptive.problem;
    ASSERT_TRUE(reference.problem.empty()) << reference.problem;

    // The per-pixel frame traces every pixel once and draws one quad per pixel square.
    EXPECT_EQ(reference.stats["primaryRays"], width * height);
    EXPECT_EQ(reference.stats["samples"], width * height);
    EXPECT_EQ(reference.stats["quads"], (width - 1) * (height - 1));

    int traced = checkSamplesAgainstReference(adaptive.samples, reference.samples, width,
                                              height, 4);
    EXPECT_EQ(traced, adaptive.stats["primaryRays"]);
    EXPECT_EQ(adaptive.stats["samples"], static_cast<double>(adaptive.samples.size()));
    EXPECT_LT(adaptive.stats["primaryRays"], 0.5 * width * height) << "the grid saves rays";

    // Adaptive window pixel (x + 2, y + 2 from the bottom) shows what reference pixel (x, y)
    // shows. The mesh of grid step 4 ends at trace pixel 508 x 380; the help picture covers
    // x >= 256 in the bottom 192 rows of both.
    const int shift = 2;
    PixelRect above{0, height - 380, 508, 380 - 192};  // reference rows, top first
    PixelRect besideHelp{0, height - 192, 256 - shift, 192};
    ImageDifference upper =
        compareImages(reference.picture, adaptive.picture, above, shift, -shift);
    ImageDifference lower =
        compareImages(reference.picture, adaptive.picture, besideHelp, shift, -shift);
    std::printf("%s: PSNR %.2f / %.2f dB, pixels off by more than 8/255: %.3f%% / %.3f%%\n",
                GetParam(), upper.psnr, lower.psnr, 100.0 * upper.shareOverThreshold,
                100.0 * lower.shareOverThreshold);
    // Measured here: boxes about 62 dB and 0.01 %, spheres about 47 dB and 0.3 %; the same
    // pictures compared without the shift give 23 dB and 7 %.
    EXPECT_GT(upper.psnr, 40.0);
    EXPECT_GT(lower.psnr, 40.0);
    EXPECT_LT(upper.shareOverThreshold, 0.01);
    EXPECT_LT(lower.shareOverThreshold, 0.01);
}

INSTANTIATE_TEST_SUITE_P(BothScenes, RtshotAdaptiveAgainstPerPixel,
                         ::testing::Values("boxes", "spheres"), sceneLabel);

// At sizes off the table the adaptive frame keeps to the per-pixel one the same way, and the
// picture has the window's size.
struct OffTableCase {
    const char* scene;
    int width, height, gridStep;
    const char* window;
};

void PrintTo(const OffTableCase& c, std::ostream* out)
{
    *out << c.scene << " " << c.width << "x" << c.height << " grid " << c.gridStep;
}

class RtshotOffTheTable : public ::testing::TestWithParam<OffTableCase> {};

TEST_P(RtshotOffTheTable, TracedSamplesAreThePerPixelFramesAndTheMeshCoversTheGrid)
{
    const OffTableCase& c = GetParam();
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    ScratchFolder adaptiveFolder;
    ScratchFolder referenceFolder;
    Shot adaptive = takeShot({"--scene", c.scene, "--tick", "4321", "--resolution", size,
                              "--grid", std::to_string(c.gridStep), "--window", c.window},
                             adaptiveFolder);
    Shot reference = takeShot({"--scene", c.scene, "--tick", "4321", "--resolution", size,
                               "--grid", "1", "--window", c.window},
                              referenceFolder);
    ASSERT_TRUE(adaptive.problem.empty()) << adaptive.problem;
    ASSERT_TRUE(reference.problem.empty()) << reference.problem;
    EXPECT_EQ(reference.stats["samples"], c.width * c.height);
    EXPECT_EQ(reference.stats["quads"], (c.width - 1) * (c.height - 1));
    const int traced = checkSamplesAgainstReference(adaptive.samples, reference.samples,
                                                    c.width, c.height, c.gridStep);
    EXPECT_EQ(traced, adaptive.stats["primaryRays"]);
    // The quads tile the grid's area, from the first grid column and row to the last.
    const int columns = (c.width - 1) / c.gridStep * c.gridStep;
    const int rows = (c.height - 1) / c.gridStep * c.gridStep;
    EXPECT_GE(adaptive.stats["quads"], (columns / c.gridStep) * (rows / c.gridStep));
    int lastColumn = 0;
    int lastRow = 0;
    for (const SampleRow& sample : adaptive.samples) {
        lastColumn = std::max(lastColumn, sample.column);
        lastRow = std::max(lastRow, sample.row);
    }
    EXPECT_EQ(lastColumn, columns);
    EXPECT_EQ(lastRow, rows);
    EXPECT_EQ(std::to_string(adaptive.picture.width) + "x" +
                  std::to_string(adaptive.picture.height),
              c.window);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RtshotOffTheTable,
    ::testing::Values(OffTableCase{"boxes", 130, 98, 4, "130x98"},
                      OffTableCase{"spheres", 34, 1026, 8, "200x700"},
                      OffTableCase{"spheres", 1026, 34, 16, "700x200"},
                      OffTableCase{"boxes", 4096, 6, 2, "1024x64"}),
    [](const ::testing::TestParamInfo<OffTableCase>& info) {
        return std::string(info.param.scene) + std::to_string(info.param.width) + "x" +
               std::to_string(info.param.height);
    });

// ---------------------------------------------------------------------------------------------
// The statistics and the options that change the frame.

TEST(RtshotStats, NamesEveryCounterSizeAndTimeInOrder)
{
    ScratchFolder scratch;
    Shot shot = takeShot({"--scene", "spheres", "--lights", "1", "--resolution", "160x120"},
                         scratch);
    ASSERT_TRUE(shot.problem.empty()) << shot.problem;
    std::vector<std::string> names;
    for (const std::string& line : linesOf(shot.run.out))
        names.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(names, (std::vector<std::string>{"raysTotal", "primaryRays", "shadowRays",
                                               "shadowCacheHits", "samples", "quads",
                                               "samplingMs", "drawingMs"}));
    EXPECT_EQ(shot.stats["samples"], static_cast<double>(shot.samples.size()));
    EXPECT_GE(shot.stats["raysTotal"], shot.stats["primaryRays"] + shot.stats["shadowRays"]);
    EXPECT_LE(shot.stats["shadowCacheHits"], shot.stats["shadowRays"]);
    EXPECT_GE(shot.stats["samplingMs"], 0.0);
    EXPECT_GE(shot.stats["drawingMs"], 0.0);
    // One light: the second light's shadow bits (9 and 19) are never set.
    for (const SampleRow& s : shot.samples)
        ASSERT_EQ(s.signature & ((1u << 9) | (1u << 19)), 0u) << s.column << ", " << s.row;
}

TEST(RtshotOverlays, SamplePointsAreYellowAtEverySample)
{
    const int width = 512;
    const int height = 384;
    ScratchFolder scratch;
    Shot shot = takeShot({"--scene", "boxes", "--window", "512x384", "--grid", "8",
                          "--overlays", "points"},
                         scratch);
    ASSERT_TRUE(shot.problem.empty()) << shot.problem;
    // A sample at trace pixel (c, r) is drawn at window point (c + 4, r + 4); allow the pixel
    // on either side of that pixel corner.
    int missing = 0;
    for (const SampleRow& s : shot.samples) {
        int x = s.column + 4;
        int y = s.row + 4;
        if (x >= width - 256 - 1 && y < 192 + 1)
            continue;  // the help picture adds to the yellow
        bool yellow = false;
        for (int dy = -1; dy <= 0; ++dy)
            for (int dx = -1; dx <= 0; ++dx) {
                const unsigned char* p = pixelAt(shot.picture, x + dx, height - 1 - (y + dy));
                yellow = yellow || (p[0] == 255 && p[1] == 255 && p[2] == 0);
            }
        missing += yellow ? 0 : 1;
    }
    EXPECT_EQ(missing, 0);

    ScratchFolder plainScratch;
    Shot both = takeShot({"--scene", "boxes", "--window", "512x384", "--grid", "8", "--overlays",
                          "points,rects"},
                         plainScratch);
    ASSERT_TRUE(both.problem.empty()) << both.problem;
    EXPECT_NE(both.picture.pixels, shot.picture.pixels) << "the rectangles add white outlines";
}

TEST(RtshotUsage, PrintsTheOptionsAndSucceeds)
{
    ToolRun run = runTool(rtshotPath(), {"--help"}, sourceRoot());
    EXPECT_EQ(run.exitStatus, 0);
    for (const char* option : {"--scene", "--tick", "--resolution", "--grid", "--lights",
                               "--window", "--overlays", "--png", "--samples", "--stats",
                               "--threads", "--sequence", "--tick-step", "--version",
                               "--draw"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run.err, "");
    // The usage line as help2man reads it for the manual page.
    EXPECT_EQ(run.out.rfind("Usage: rtshot --scene boxes|spheres [OPTION]...\n", 0), 0u);
}

TEST(RtshotUsage, VersionIsTheProjectsOwn)
{
    ToolRun run = runTool(rtshotPath(), {"--version"}, sourceRoot());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, std::string("rtshot (Vexlar) ") + vexlarVersion + "\n");
    EXPECT_EQ(run.err, "");
}

}  // namespace
