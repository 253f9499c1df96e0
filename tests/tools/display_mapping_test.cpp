// display_mapping_test.cpp -- where trace pixels land in the window, measured in a real
// OpenGL context (the offscreen one, no display needed)
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <ostream>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "tools/common/headless.h"

namespace {

class OffscreenDisplayMapping : public ::testing::Test {
protected:
    static bool opened;
    static std::string failure;

    static void SetUpTestSuite()
    {
        FrameRequest request;  // boxes, 640 x 480
        opened = openHeadless(request, failure);
    }

    static void TearDownTestSuite()
    {
        if (opened)
            closeHeadless();
    }

    void SetUp() override
    {
        ASSERT_TRUE(opened) << "no offscreen context: " << failure;
    }

    // Applies the settings with this window size, as a resolution change in the window does.
    static void mapFor(int resolutionIndex, int step, int width, int height)
    {
        FrameRequest request;
        request.resolutionIndex = resolutionIndex;
        request.gridStep = step;
        request.windowWidth = width;
        request.windowHeight = height;
        applyFrameSettings(request);
        applyDisplayMapping(width, height);
    }
};

bool OffscreenDisplayMapping::opened = false;
std::string OffscreenDisplayMapping::failure;

struct MappingCase {
    int resolutionIndex;
    int gridStep;
    int windowWidth;
    int windowHeight;
    int traceWidth;
    int traceHeight;
    int shift;  // half the grid step, in integer division
};

void PrintTo(const MappingCase& m, std::ostream* out)
{
    *out << m.traceWidth << " x " << m.traceHeight << " grid " << m.gridStep << " in "
         << m.windowWidth << " x " << m.windowHeight;
}

std::string mappingLabel(const ::testing::TestParamInfo<MappingCase>& info)
{
    const MappingCase& m = info.param;
    return std::to_string(m.traceWidth) + "x" + std::to_string(m.traceHeight) + "Grid" +
           std::to_string(m.gridStep) + "In" + std::to_string(m.windowWidth) + "x" +
           std::to_string(m.windowHeight);
}

class OffscreenMappingMatrix : public OffscreenDisplayMapping,
                               public ::testing::WithParamInterface<MappingCase> {};

// x' = 2 (x + h) / traceWidth - 1, y' = 2 (y + h) / traceHeight - 1, z' = 2 z, with the
// projection the identity and the viewport the whole client area.
TEST_P(OffscreenMappingMatrix, ModelViewMapsTracePixelsToTheClientArea)
{
    const MappingCase& m = GetParam();
    mapFor(m.resolutionIndex, m.gridStep, m.windowWidth, m.windowHeight);
    float modelView[16];
    float projection[16];
    GLint viewport[4];
    GLint mode = 0;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], m.windowWidth);
    EXPECT_EQ(viewport[3], m.windowHeight);

    float expected[16] = {};  // column-major, as OpenGL returns it
    expected[0] = 2.0f / m.traceWidth;
    expected[5] = 2.0f / m.traceHeight;
    expected[10] = 2.0f;
    expected[12] = 2.0f * m.shift / m.traceWidth - 1.0f;
    expected[13] = 2.0f * m.shift / m.traceHeight - 1.0f;
    expected[15] = 1.0f;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(modelView[i], expected[i], 1e-6) << "model-view element " << i;
        EXPECT_EQ(projection[i], (i % 5 == 0) ? 1.0f : 0.0f) << "projection element " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OffscreenMappingMatrix,
    ::testing::Values(MappingCase{2, 4, 640, 480, 512, 384, 2},
                      MappingCase{2, 1, 640, 480, 512, 384, 0},
                      MappingCase{0, 32, 640, 480, 160, 120, 16},
                      MappingCase{5, 2, 800, 600, 1024, 768, 1},
                      MappingCase{4, 8, 1024, 768, 800, 600, 4}),
    mappingLabel);

struct LandingCase {
    int resolutionIndex;
    int gridStep;
    int windowWidth;
    int windowHeight;
    int column;  // trace pixel
    int row;
    int windowX;  // window pixel it lands in, y from the bottom
    int windowY;
};

void PrintTo(const LandingCase& l, std::ostream* out)
{
    *out << "trace pixel " << l.column << ", " << l.row << " (grid " << l.gridStep << ", window "
         << l.windowWidth << " x " << l.windowHeight << ")";
}

std::string landingLabel(const ::testing::TestParamInfo<LandingCase>& info)
{
    const LandingCase& l = info.param;
    return "Trace" + std::to_string(l.column) + "_" + std::to_string(l.row) + "Grid" +
           std::to_string(l.gridStep) + "In" + std::to_string(l.windowWidth) + "x" +
           std::to_string(l.windowHeight);
}

class OffscreenMappingLanding : public OffscreenDisplayMapping,
                                public ::testing::WithParamInterface<LandingCase> {};

// A point drawn at a trace pixel, as the mesh gives its vertices (integers), lights exactly one
// window pixel. The cases land on pixel centres, away from any rounding question.
TEST_P(OffscreenMappingLanding, VertexAtTracePixelLightsItsWindowPixel)
{
    const LandingCase& l = GetParam();
    mapFor(l.resolutionIndex, l.gridStep, l.windowWidth, l.windowHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSize(1.0f);
    glColor3ub(255, 255, 255);
    glBegin(GL_POINTS);
    glVertex2i(l.column, l.row);
    glEnd();
    glFinish();

    RgbaImage frame;
    std::string error;
    ASSERT_TRUE(readHeadlessFrame(frame, error)) << error;
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4] != 0)
                lit.emplace_back(x, frame.height - 1 - y);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0], std::make_pair(l.windowX, l.windowY));
}

INSTANTIATE_TEST_SUITE_P(
    Points, OffscreenMappingLanding,
    ::testing::Values(
        // 512 x 384 in 640 x 480, grid 4: the mesh's corners sit 2.5 pixels in from each edge.
        LandingCase{2, 4, 640, 480, 0, 0, 2, 2},
        LandingCase{2, 4, 640, 480, 508, 380, 637, 477},
        // Grid 1: no shift.
        LandingCase{2, 1, 640, 480, 2, 2, 2, 2},
        LandingCase{2, 1, 640, 480, 510, 382, 637, 477},
        // 160 x 120 in 400 x 300, grid 32: shifted by 16 trace pixels, 40 window pixels.
        LandingCase{0, 32, 400, 300, 1, 1, 42, 42},
        LandingCase{0, 32, 400, 300, 129, 97, 362, 282}),
    landingLabel);

TEST_F(OffscreenDisplayMapping, ZeroHeightBecomesOneRow)
{
    applyDisplayMapping(640, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(windowHeight, 1);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 1);
    applyDisplayMapping(640, 480);
}

}  // namespace
