// image_path_test.cpp -- the same picture by both drawing paths: frames of both scenes drawn
// offscreen through the mesh path (OpenGL's rasteriser) and the image path (the sampling
// threads' fill), over every trace resolution of the table and sizes off it, grid steps 1 to
// 32, several ticks and windows, one and two lights, the overlays on and off
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

#include "tools/common/headless.h"

namespace {

struct PathCase {
    SceneName scene;
    Resolution traceSize;
    int gridStep;
    uint32_t tick;
    int windowWidth, windowHeight;
    uint32_t lights;
    bool points, rects;
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    const Resolution& r = c.traceSize;
    *out << sceneNameText(c.scene) << " " << r.width << "x" << r.height << " grid " << c.gridStep
         << " tick " << c.tick << " in " << c.windowWidth << "x" << c.windowHeight << ", "
         << c.lights << (c.lights == 1 ? " light" : " lights") << (c.points ? ", points" : "")
         << (c.rects ? ", rects" : "");
}

// Every scene, resolution and grid step once, the ticks, windows, lights and overlays taken in
// turn so that each meets many of the others.
std::vector<PathCase> pathCases()
{
    const uint32_t ticks[] = {0, 7331, 15000, 4294967000u};
    const int windows[][2] = {{640, 480}, {800, 600}, {1000, 700}, {333, 250}};
    std::vector<PathCase> cases;
    int n = 0;
    for (SceneName scene : {SceneName::boxes, SceneName::spheres})
        for (int resolution = 0; resolution < resolutionCount; resolution++)
            for (int step : {1, 2, 4, 8, 16, 32}) {
                PathCase c;
                c.scene = scene;
                c.traceSize = resolutionTable[resolution];
                c.gridStep = step;
                c.tick = ticks[n % 4];
                c.windowWidth = windows[(n / 2) % 4][0];
                c.windowHeight = windows[(n / 2) % 4][1];
                c.lights = n % 3 == 2 ? 1 : 2;
                c.points = (n / 3) % 2 == 1;
                c.rects = (n / 5) % 2 == 1;
                cases.push_back(c);
                n++;
            }
    // The smallest and largest windows.
    cases.push_back({SceneName::boxes, resolutionTable[startResolutionIndex], 4, 0, 1, 1, 2,
                     true, true});
    cases.push_back({SceneName::spheres, resolutionTable[0], 8, 900, 4096, 2048, 2, true, false});
    // Trace sizes off the table: a display's own, one side at its least, the other at its
    // most, in windows of their size and of others.
    cases.push_back({SceneName::boxes, {1920, 1080}, 8, 2500, 1920, 1080, 2, false, true});
    cases.push_back({SceneName::spheres, {1366, 768}, 4, 11000, 1366, 768, 2, true, false});
    cases.push_back({SceneName::spheres, {3840, 2160}, 32, 9425, 800, 600, 1, false, false});
    cases.push_back({SceneName::boxes, {2, 4096}, 2, 400, 333, 250, 2, true, true});
    cases.push_back({SceneName::spheres, {4096, 2}, 1, 7331, 1000, 700, 2, false, false});
    cases.push_back({SceneName::boxes, {802, 602}, 16, 15000, 640, 480, 2, false, false});
    return cases;
}

class DrawingPaths : public ::testing::TestWithParam<PathCase> {
protected:
    void TearDown() override
    {
        closeHeadless();
        requestAutomaticDrawingPath(renderer);
        stopSamplingThreads();
    }

    static RgbaImage frameDrawnBy(DrawingPath path, const FrameRequest& request)
    {
        requestDrawingPath(renderer, path);
        forgetShadowCaches(sampler);
        renderHeadlessFrame(request.tick);
        RgbaImage picture;
        std::string error;
        EXPECT_TRUE(readHeadlessFrame(picture, error)) << error;
        return picture;
    }
};

// The image path covers exactly the pixels the mesh path covers (alpha is 0 where nothing was
// drawn), and no channel of any pixel differs by more than 1/255. This Mesa gives the same
// bytes everywhere; the share of equal pixels is reported.
TEST_P(DrawingPaths, TheSamePicture)
{
    const PathCase& c = GetParam();
    FrameRequest request;
    request.scene = c.scene;
    request.sceneGiven = true;
    request.tick = c.tick;
    request.traceSize = c.traceSize;
    request.gridStep = c.gridStep;
    request.lightCount = c.lights;
    request.windowWidth = c.windowWidth;
    request.windowHeight = c.windowHeight;
    request.samplePoints = c.points;
    request.objectRects = c.rects;
    ASSERT_TRUE(startSamplingThreads(4));
    std::string error;
    ASSERT_TRUE(openHeadless(request, error)) << error;

    const RgbaImage mesh = frameDrawnBy(meshPath, request);
    ASSERT_EQ(renderer.pathInForce, meshPath);
    const RgbaImage image = frameDrawnBy(imagePath, request);
    ASSERT_EQ(renderer.pathInForce, imagePath);
    ASSERT_EQ(mesh.pixels.size(), image.pixels.size());

    size_t equal = 0;
    size_t coverageDiffers = 0;
    int worst = 0;
    const size_t pixels = mesh.pixels.size() / 4;
    for (size_t i = 0; i < pixels; i++) {
        const unsigned char* a = &mesh.pixels[4 * i];
        const unsigned char* b = &image.pixels[4 * i];
        if ((a[3] != 0) != (b[3] != 0))
            coverageDiffers++;
        int most = 0;
        for (int k = 0; k < 4; k++)
            most = std::max(most, std::abs(a[k] - b[k]));
        worst = std::max(worst, most);
        equal += most == 0 ? 1 : 0;
    }
    RecordProperty("equal_pixels", std::to_string(equal) + " of " + std::to_string(pixels));
    RecordProperty("worst_difference", worst);
    EXPECT_EQ(coverageDiffers, 0u);
    EXPECT_LE(worst, 1) << equal << " of " << pixels << " pixels equal";
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawingPaths, ::testing::ValuesIn(pathCases()));

}  // namespace
