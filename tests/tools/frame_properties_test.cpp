// frame_properties_test.cpp -- what rtshot's frames show of the engine, checked on frames made
// in this process as rtshot makes them: the drawn picture against its own samples and against
// the camera, and the same frame on every count of sampling threads
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/shot.h"

namespace {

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

class RtshotPictureAgainstSamples : public ::testing::TestWithParam<SceneName> {};

TEST_P(RtshotPictureAgainstSamples, EveryWindowPixelLiesBetweenItsFourCornerSamples)
{
    FrameRequest request;
    request.scene = GetParam();
    request.sceneGiven = true;
    request.gridStep = 1;
    request.windowWidth = 512;
    request.windowHeight = 384;
    Shot shot = shotInProcess(request, 1);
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

std::string sceneLabel(const ::testing::TestParamInfo<SceneName>& info)
{
    return sceneNameText(info.param);
}

INSTANTIATE_TEST_SUITE_P(BothScenes, RtshotPictureAgainstSamples,
                         ::testing::Values(SceneName::boxes, SceneName::spheres), sceneLabel);

// ---------------------------------------------------------------------------------------------
// The objects stand where the camera's geometry puts them: the ray towards an object's centre
// hits that object, the ground lies at the bottom of the view, and at the low point of the
// orbit the sky (no hit, black) fills the top.

struct ViewCase {
    const char* name;
    SceneName scene;
    double orbit;
    uint32_t tick;
    Point point;
    int hitIndex;
    bool skyAtTop;
    const char* what;
};

void PrintTo(const ViewCase& view, std::ostream* out)
{
    *out << sceneNameText(view.scene) << " at tick " << view.tick << ": " << view.what;
}

class RtshotSceneAgainstCamera : public ::testing::TestWithParam<ViewCase> {};

TEST_P(RtshotSceneAgainstCamera, ObjectIsSeenWhereItsCentreProjects)
{
    const ViewCase& view = GetParam();
    const int width = 320;
    const int height = 240;
    FrameRequest request;
    request.scene = view.scene;
    request.sceneGiven = true;
    request.tick = view.tick;
    request.traceSize = Resolution{width, height};
    request.gridStep = 1;
    request.windowWidth = width;
    request.windowHeight = height;
    Shot shot = shotInProcess(request, 1);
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
        ViewCase{"BoxesTick0Box0", SceneName::boxes, 5.0, 0, {0.75, 2.05, 0.75}, 2, false,
                 "upper box at +x +z (box 0)"},
        ViewCase{"BoxesTick0Box4", SceneName::boxes, 5.0, 0, {0.75, 2.05, -0.75}, 6, false,
                 "upper box at +x -z (box 4)"},
        // Tick 9425: the eye at its lowest, on the -x side, with the sky above the horizon.
        ViewCase{"BoxesLowPointBox1", SceneName::boxes, 5.0, 9425, {-0.75, 2.05, 0.75}, 3, true,
                 "upper box at -x +z (box 1)"},
        ViewCase{"BoxesLowPointBox5", SceneName::boxes, 5.0, 9425, {-0.75, 2.05, -0.75}, 7, true,
                 "upper box at -x -z (box 5)"},
        ViewCase{"SpheresTick0Central", SceneName::spheres, 7.5, 0, {0.0, 1.0, 0.0}, 5, false,
                 "central sphere"},
        ViewCase{"SpheresTick0Orbiting0", SceneName::spheres, 7.5, 0, {2.251879, 1.0, 0.0}, 2, false,
                 "orbiting sphere 0"}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// One thread or several: the same picture byte for byte, the same samples (listed in the order
// they were made on one thread, row by row on more), the same counts but for the shadow cache.
struct ThreadedFrame {
    const char* name;
    FrameRequest request;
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
    Shot one = shotInProcess(frame.request, 1);
    ASSERT_TRUE(one.problem.empty()) << one.problem;
    std::vector<SampleRow> oneByRow = one.samples;
    std::sort(oneByRow.begin(), oneByRow.end(), [](const SampleRow& a, const SampleRow& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    ASSERT_TRUE(rowByRow(oneByRow)) << "a pixel sampled twice";

    std::vector<SampleRow> firstMany;
    for (int threads : {2, 7}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Shot many = shotInProcess(frame.request, threads);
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

FrameRequest spheresLargest()
{
    FrameRequest request;
    request.scene = SceneName::spheres;
    request.sceneGiven = true;
    request.tick = 777;
    request.traceSize = Resolution{1024, 768};
    return request;
}

FrameRequest boxesWithOverlays()
{
    FrameRequest request;
    request.scene = SceneName::boxes;
    request.sceneGiven = true;
    request.tick = 9425;
    request.gridStep = 2;
    request.traceSize = Resolution{640, 480};
    request.windowWidth = 800;
    request.windowHeight = 600;
    request.samplePoints = true;
    request.objectRects = true;
    return request;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RtshotThreads,
    ::testing::Values(ThreadedFrame{"SpheresLargest", spheresLargest()},
                      ThreadedFrame{"BoxesWithOverlays", boxesWithOverlays()}),
    [](const ::testing::TestParamInfo<ThreadedFrame>& info) { return std::string(info.param.name); });

}  // namespace
