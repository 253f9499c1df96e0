// display_mapping_test.cpp -- where the display mapping puts trace pixels, measured in a real
// OpenGL context (offscreen, no display needed): the matrices, the pixel a vertex lights, the
// half-step shift, the clear, and a size that arrives without a context
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame.h"
#include "tests/frame/frame_fixture.h"

namespace {

class DisplayMapping : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        setUpRenderingContext(renderer, window, 640, 480);
    }
    void TearDown() override
    {
        endRenderingContext(renderer);
        FrameTest::TearDown();
    }

    void mapFor(int resolutionIndex, int step, int width, int height)
    {
        changeRenderSettings(renderer.settings, resolutionIndex, step, false, false);
        applyDisplayMapping(renderer, window, width, height);
    }
    void mapFor(Resolution trace, int step, int width, int height)
    {
        selectTraceSize(renderer.settings, trace);
        selectGridStep(renderer.settings, step);
        applyDisplayMapping(renderer, window, width, height);
    }
};

struct MappingCase {
    Resolution trace;
    int gridStep;
    int windowWidth;
    int windowHeight;  // 0: a minimised window, mapped as 1 row
};

void PrintTo(const MappingCase& m, std::ostream* out)
{
    const Resolution& r = m.trace;
    *out << r.width << " x " << r.height << " grid " << m.gridStep << " in " << m.windowWidth
         << " x " << m.windowHeight;
}

class MappingMatrix : public DisplayMapping, public ::testing::WithParamInterface<MappingCase> {};

// x' = 2 (x + h) / traceWidth - 1, y' = 2 (y + h) / traceHeight - 1, z' = 2 z, with h half the
// grid step in integer division, the projection the identity and the viewport the whole client
// area. Whatever the matrices held before, the mapping replaces.
TEST_P(MappingMatrix, ModelViewMapsTracePixelsToTheClientArea)
{
    const MappingCase& m = GetParam();
    glMatrixMode(GL_PROJECTION);
    glScalef(3.0f, 0.5f, 2.0f);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(7.0f, 1.0f, 0.0f);
    glMatrixMode(GL_TEXTURE);
    mapFor(m.trace, m.gridStep, m.windowWidth, m.windowHeight);

    const int height = m.windowHeight == 0 ? 1 : m.windowHeight;
    EXPECT_EQ(window.width, m.windowWidth);
    EXPECT_EQ(window.height, height);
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
    EXPECT_EQ(viewport[3], height);

    const Resolution& trace = m.trace;
    const int shift = m.gridStep / 2;
    float expected[16] = {};  // column-major, as OpenGL returns it
    expected[0] = 2.0f / trace.width;
    expected[5] = 2.0f / trace.height;
    expected[10] = 2.0f;
    expected[12] = 2.0f * shift / trace.width - 1.0f;
    expected[13] = 2.0f * shift / trace.height - 1.0f;
    expected[15] = 1.0f;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(modelView[i], expected[i], 1e-6) << "model-view element " << i;
        EXPECT_EQ(projection[i], (i % 5 == 0) ? 1.0f : 0.0f) << "projection element " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, MappingMatrix,
                         ::testing::Values(MappingCase{resolutionTable[2], 4, 640, 480}, MappingCase{resolutionTable[2], 1, 640, 480},
                                           MappingCase{resolutionTable[0], 32, 640, 480},
                                           MappingCase{resolutionTable[5], 2, 800, 600},
                                           MappingCase{resolutionTable[4], 8, 1024, 768},
                                           MappingCase{resolutionTable[3], 16, 300, 700},
                                           MappingCase{resolutionTable[1], 8, 0, 0},
                                           // Sizes off the table.
                                           MappingCase{{1920, 1080}, 4, 1920, 1080},
                                           MappingCase{{1366, 768}, 32, 1024, 768},
                                           MappingCase{{2, 4096}, 2, 300, 700},
                                           MappingCase{{4096, 2}, 16, 640, 480}));

struct LandingCase {
    Resolution trace;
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

class MappingLanding : public DisplayMapping, public ::testing::WithParamInterface<LandingCase> {};

// A point drawn at a trace pixel, as the mesh gives its vertices (integers), lights exactly one
// window pixel. The cases land on pixel centres, away from any rounding question.
TEST_P(MappingLanding, VertexAtTracePixelLightsItsWindowPixel)
{
    const LandingCase& l = GetParam();
    mapFor(l.trace, l.gridStep, l.windowWidth, l.windowHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSize(1.0f);
    glColor3ub(255, 255, 255);
    glBegin(GL_POINTS);
    glVertex2i(l.column, l.row);
    glEnd();
    glFinish();

    std::vector<unsigned char> rgba(static_cast<size_t>(l.windowWidth) * l.windowHeight * 4);
    glReadPixels(0, 0, l.windowWidth, l.windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < l.windowHeight; ++y)
        for (int x = 0; x < l.windowWidth; ++x)
            if (rgba[(static_cast<size_t>(y) * l.windowWidth + x) * 4] != 0)
                lit.emplace_back(x, y);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0], std::make_pair(l.windowX, l.windowY));
}

INSTANTIATE_TEST_SUITE_P(
    Points, MappingLanding,
    ::testing::Values(
        // 512 x 384 in 640 x 480, grid 4: the mesh's corners sit 2.5 pixels in from each edge.
        LandingCase{resolutionTable[2], 4, 640, 480, 0, 0, 2, 2},
        LandingCase{resolutionTable[2], 4, 640, 480, 508, 380, 637, 477},
        // Grid 1: no shift.
        LandingCase{resolutionTable[2], 1, 640, 480, 2, 2, 2, 2},
        LandingCase{resolutionTable[2], 1, 640, 480, 510, 382, 637, 477},
        // 160 x 120 in 400 x 300, grid 32: shifted by 16 trace pixels, 40 window pixels.
        LandingCase{resolutionTable[0], 32, 400, 300, 1, 1, 42, 42},
        LandingCase{resolutionTable[0], 32, 400, 300, 129, 97, 362, 282},
        // 1920 x 1080 in 960 x 540, grid 2: half a window pixel in from each edge.
        LandingCase{{1920, 1080}, 2, 960, 540, 0, 0, 0, 0},
        LandingCase{{1920, 1080}, 2, 960, 540, 1918, 1078, 959, 539},
        // One side at its least, the other at its most.
        LandingCase{{2, 4096}, 2, 3, 512, 0, 3, 1, 0},
        LandingCase{{2, 4096}, 2, 3, 512, 0, 4091, 1, 511},
        LandingCase{{4096, 2}, 1, 512, 1, 4, 1, 0, 0},
        LandingCase{{4096, 2}, 1, 512, 1, 4092, 1, 511, 0}));

// The shift is taken when the mapping is applied: a grid step changed since keeps the old one.
TEST_F(DisplayMapping, GridStepChangeKeepsTheOldShiftUntilTheNextMapping)
{
    mapFor(2, 4, 640, 480);
    selectGridStep(renderer.settings, 32);
    float modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_NEAR(modelView[12], 2.0f * 2 / 512 - 1.0f, 1e-6);
    applyDisplayMapping(renderer, window, 640, 480);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_NEAR(modelView[12], 2.0f * 16 / 512 - 1.0f, 1e-6);
}

TEST_F(DisplayMapping, MappingClearsColourAndDepth)
{
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    applyDisplayMapping(renderer, window, 640, 480);
    std::vector<unsigned char> rgba(640 * 480 * 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 0; i < rgba.size(); i += 4 * 997) {
        EXPECT_EQ(rgba[i], 0) << i;
        EXPECT_EQ(rgba[i + 2], 255) << i;
    }
    float depth = 0.0f;
    glReadPixels(320, 240, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
}

// A size event while no context is set up (during the window's creation) records the size
// and leaves OpenGL alone; the set-up applies the mapping once the context is there.
TEST_F(DisplayMapping, SizeWithoutAContextIsOnlyRecorded)
{
    mapFor(2, 4, 640, 480);
    endRenderingContext(renderer);
    glViewport(0, 0, 5, 5);
    applyDisplayMapping(renderer, window, 800, 0);
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 5);
    setUpRenderingContext(renderer, window, 800, 600);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
}

}  // namespace
