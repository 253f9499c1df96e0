// rtshot_test.cpp -- rtshot end to end, with no display: the drawn picture against its own
// samples and against the camera, the help picture's corner, the adaptive frame against the
// per-pixel frame, --help and --version (the requests it refuses: rtshot_refusals_test)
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

// By trace pixel: the position of its sample in a shot's list, or -1.
struct SampleGrid {
    int width = 0;
    int height = 0;
    std::vector<int> position;

    SampleGrid(const std::vector<SampleRow>& samples, int w, int h)
        : width(w), height(h), position(static_cast<size_t>(w) * h, -1)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            position[static_cast<size_t>(samples[i].row) * w + samples[i].column] =
                static_cast<int>(i);
    }

    int at(int column, int row) const
    {
        if (column < 0 || row < 0 || column >= width || row >= height)
            return -1;
        return position[static_cast<size_t>(row) * width + column];
    }
};

bool sameSample(const SampleRow& a, const SampleRow& b)
{
    return a.signature == b.signature && a.colour[0] == b.colour[0] &&
           a.colour[1] == b.colour[1] && a.colour[2] == b.colour[2];
}

// A colour component as the 8-bit frame buffer stores it.
double toByte(float component)
{
    return std::min(1.0, std::max(0.0, static_cast<double>(component))) * 255.0;
}

// At grid step 1 with one window pixel per trace pixel, window pixel (x, y from the bottom) is
// filled from the samples at its four corners (x, y) to (x + 1, y + 1): each of its channels
// lies between theirs. False with the details when it does not.
bool drawnBetweenCorners(const Shot& shot, const SampleGrid& grid, int x, int y, std::string& why)
{
    const double tolerance = 1.5;  // rounding to bytes and of the interpolation
    const unsigned char* drawn = pixelAt(shot.picture, x, shot.picture.height - 1 - y);
    for (int c = 0; c < 3; ++c) {
        double low = 255.0;
        double high = 0.0;
        for (int corner = 0; corner < 4; ++corner) {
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

// The camera's geometry, worked out here from its definition (orbit, target (0, 1, 0), the
// up reference (0, -1, 0) and the two half-angles), independently of the engine's code.
struct Point {
    double x, y, z;
};

Point minus(Point a, Point b)
{
    return Point{a.x - b.x, a.y - b.y, a.z - b.z};
}

double dotOf(Point a, Point b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Point unit(Point a)
{
    double length = std::sqrt(dotOf(a, a));
    return Point{a.x / length, a.y / length, a.z / length};
}

// Real trace column and row at which the camera of this tick sees point p.
void projectPoint(double orbit, uint32_t tick, Point p, int width, int height, double& column,
                  double& row)
{
    double theta = static_cast<double>(tick) * static_cast<double>(0.00033333333f);
    Point eye{orbit * std::cos(theta), 4.5 + 2.5 * std::cos(theta), orbit * std::sin(theta)};
    Point forward = unit(minus(Point{0.0, 1.0, 0.0}, eye));
    Point right = unit(Point{forward.z, 0.0, -forward.x});  // forward x (0, -1, 0)
    Point up{forward.y * right.z - forward.z * right.y, forward.z * right.x - forward.x * right.z,
             forward.x * right.y - forward.y * right.x};
    Point d = minus(p, eye);
    double x = dotOf(d, right);
    double y = dotOf(d, up);
    double z = dotOf(d, forward);
    column = (x / z / std::tan(0.7853980064392091) + 1.0) * (width / 2);
    row = (y / z / std::tan(0.590524797817018) + 1.0) * (height / 2);
}

// ---------------------------------------------------------------------------------------------
// The picture is its samples, drawn where they belong: at 512 x 384 trace pixels in a 512 x 384
// window with grid step 1, window pixel (x, y from the bottom) is filled from the samples at
// its four corners (x, y) to (x + 1, y + 1), so its colour lies between theirs. A picture
// drawn mirrored, upside down or shifted fails this almost everywhere.

class RtshotPictureAgainstSamples : public ::testing::TestWithParam<const char*> {};

TEST_P(RtshotPictureAgainstSamples, EveryWindowPixelLiesBetweenItsFourCornerSamples)
{
    ScratchFolder scratch;
    Shot shot = takeShot({"--scene", GetParam(), "--grid", "1", "--window", "512x384"}, scratch);
    ASSERT_TRUE(shot.problem.empty()) << shot.problem;
    const int width = 512;
    const int height = 384;
    ASSERT_EQ(shot.picture.width, width);
    ASSERT_EQ(shot.picture.height, height);
    ASSERT_EQ(shot.samples.size(), static_cast<size_t>(width * height));
    SampleGrid grid(shot.samples, width, height);

    int outside = 0;
    std::string first;
    for (int y = 0; y < height - 1; ++y) {
        for (int x = 0; x < width - 1; ++x) {
            if (x >= width - 256 && y < 192)
                continue;  // under the help picture, which brightens what lies beneath
            std::string why;
            if (!drawnBetweenCorners(shot, grid, x, y, why) && ++outside == 1)
                first = why;
        }
    }
    EXPECT_EQ(outside, 0) << first;

    // Beyond the last trace column and row the cleared background shows: 200, 200, 200.
    for (int y = 192; y < height; ++y) {
        const unsigned char* margin = pixelAt(shot.picture, width - 1, height - 1 - y);
        ASSERT_EQ(margin[0], 200) << "right margin at " << y;
        ASSERT_EQ(margin[2], 200) << "right margin at " << y;
    }
    EXPECT_EQ(pixelAt(shot.picture, 10, 0)[1], 200) << "top margin";
}

std::string sceneLabel(const ::testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(BothScenes, RtshotPictureAgainstSamples,
                         ::testing::Values("boxes", "spheres"), sceneLabel);

// ---------------------------------------------------------------------------------------------
// The objects stand where the camera's geometry puts them: the ray towards an object's centre
// hits that object, the ground lies at the bottom of the view, and at the low point of the
// orbit the sky (no hit, black) fills the top.

struct ViewCase {
    const char* name;
    const char* scene;
    double orbit;
    uint32_t tick;
    Point point;
    int hitIndex;
    bool skyAtTop;
    const char* what;
};

void PrintTo(const ViewCase& view, std::ostream* out)
{
    *out << view.scene << " at tick " << view.tick << ": " << view.what;
}

class RtshotSceneAgainstCamera : public ::testing::TestWithParam<ViewCase> {};

TEST_P(RtshotSceneAgainstCamera, ObjectIsSeenWhereItsCentreProjects)
{
    const ViewCase& view = GetParam();
    const int width = 320;
    const int height = 240;
    ScratchFolder scratch;
    Shot shot = takeShot({"--scene", view.scene, "--tick", std::to_string(view.tick),
                          "--resolution", "320x240", "--grid", "1", "--window", "320x240"},
                         scratch);
    ASSERT_TRUE(shot.problem.empty()) << shot.problem;
    SampleGrid grid(shot.samples, width, height);

    double column = 0.0;
    double row = 0.0;
    projectPoint(view.orbit, view.tick, view.point, width, height, column, row);
    int c = static_cast<int>(std::lround(column));
    int r = static_cast<int>(std::lround(row));
    ASSERT_GE(grid.at(c, r), 0) << view.what << " projects outside the view: " << c << ", " << r;
    EXPECT_EQ(primaryHitIndex(shot.samples[static_cast<size_t>(grid.at(c, r))].signature),
              view.hitIndex)
        << view.what << " at trace pixel " << c << ", " << r;

    // In the picture the object's pixel shows the object's samples (window = trace size).
    std::string why;
    EXPECT_TRUE(drawnBetweenCorners(shot, grid, c, r, why)) << view.what << ": " << why;

    for (int x = 0; x < width; ++x)
        for (int y = 0; y < 3; ++y)
            ASSERT_EQ(primaryHitIndex(shot.samples[static_cast<size_t>(grid.at(x, y))].signature),
                      1)
                << "the ground plane at the bottom, trace pixel " << x << ", " << y;
    if (view.skyAtTop) {
        for (int x = 0; x < width; ++x) {
            const SampleRow& top = shot.samples[static_cast<size_t>(grid.at(x, height - 1))];
            ASSERT_EQ(top.signature, 0u) << "sky at the top, trace column " << x;
        }
        const unsigned char* topLeft = pixelAt(shot.picture, 0, 1);
        EXPECT_EQ(topLeft[0] + topLeft[1] + topLeft[2], 0) << "the sky is drawn black";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Views, RtshotSceneAgainstCamera,
    ::testing::Values(
        // Tick 0: the eye at its highest, on the +x side; +z lies to the right in the picture.
        ViewCase{"BoxesTick0Box0", "boxes", 5.0, 0, {0.75, 2.05, 0.75}, 2, false,
                 "upper box at +x +z (box 0)"},
        ViewCase{"BoxesTick0Box4", "boxes", 5.0, 0, {0.75, 2.05, -0.75}, 6, false,
                 "upper box at +x -z (box 4)"},
        // Tick 9425: the eye at its lowest, on the -x side, with the sky above the horizon.
        ViewCase{"BoxesLowPointBox1", "boxes", 5.0, 9425, {-0.75, 2.05, 0.75}, 3, true,
                 "upper box at -x +z (box 1)"},
        ViewCase{"BoxesLowPointBox5", "boxes", 5.0, 9425, {-0.75, 2.05, -0.75}, 7, true,
                 "upper box at -x -z (box 5)"},
        ViewCase{"SpheresTick0Central", "spheres", 7.5, 0, {0.0, 1.0, 0.0}, 5, false,
                 "central sphere"},
        ViewCase{"SpheresTick0Orbiting0", "spheres", 7.5, 0, {2.251879, 1.0, 0.0}, 2, false,
                 "orbiting sphere 0"}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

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

// One thread or several: the same picture byte for byte, the same samples (listed in the order
// they were made on one thread, row by row on more), the same counts but for the shadow cache.
struct ThreadedFrame {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const ThreadedFrame& frame, std::ostream* out)
{
    *out << frame.name;
}

class RtshotThreads : public ::testing::TestWithParam<ThreadedFrame> {};

bool rowByRow(const std::vector<SampleRow>& samples)
{
    for (size_t i = 1; i < samples.size(); ++i) {
        const SampleRow& a = samples[i - 1];
        const SampleRow& b = samples[i];
        if (a.row > b.row || (a.row == b.row && a.column >= b.column))
            return false;
    }
    return true;
}

bool sameRows(const std::vector<SampleRow>& a, const std::vector<SampleRow>& b)
{
    auto same = [](const SampleRow& x, const SampleRow& y) {
        return x.column == y.column && x.row == y.row && x.signature == y.signature &&
               std::memcmp(x.colour, y.colour, sizeof x.colour) == 0;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

TEST_P(RtshotThreads, SameFrameOnEveryThreadCount)
{
    const ThreadedFrame& frame = GetParam();
    ScratchFolder scratch;
    std::vector<std::string> arguments = frame.arguments;
    arguments.insert(arguments.end(), {"--threads", "1"});
    Shot one = takeShot(arguments, scratch);
    ASSERT_TRUE(one.problem.empty()) << one.problem;
    std::vector<SampleRow> oneByRow = one.samples;
    std::sort(oneByRow.begin(), oneByRow.end(), [](const SampleRow& a, const SampleRow& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    ASSERT_TRUE(rowByRow(oneByRow)) << "a pixel sampled twice";

    std::vector<SampleRow> firstMany;
    for (const char* threads : {"2", "7"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        arguments.back() = threads;
        Shot many = takeShot(arguments, scratch);
        ASSERT_TRUE(many.problem.empty()) << many.problem;
        EXPECT_EQ(many.picture.pixels, one.picture.pixels) << "the pictures differ";
        for (const char* count : {"raysTotal", "primaryRays", "shadowRays", "samples", "quads"})
            EXPECT_EQ(many.stats[count], one.stats[count]) << count;
        EXPECT_TRUE(rowByRow(many.samples));
        EXPECT_TRUE(sameRows(many.samples, oneByRow)) << "the samples differ";
        if (firstMany.empty())
            firstMany = many.samples;
        else
            EXPECT_TRUE(sameRows(many.samples, firstMany));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RtshotThreads,
    ::testing::Values(
        ThreadedFrame{"SpheresLargest", {"--scene", "spheres", "--tick", "777", "--resolution",
                                         "1024x768"}},
        ThreadedFrame{"BoxesWithOverlays", {"--scene", "boxes", "--tick", "9425", "--grid", "2",
                                            "--resolution", "640x480", "--window", "800x600",
                                            "--overlays", "points,rects"}}),
    [](const ::testing::TestParamInfo<ThreadedFrame>& info) { return std::string(info.param.name); });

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
