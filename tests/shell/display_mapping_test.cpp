// display_mapping_test.cpp -- with a real OpenGL context (offscreen): the initial state of a
// new context, and where the display mapping puts trace pixels
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/settings.h"
#include "shell/offscreen.h"
#include "shell/shell.h"
#include "tests/shell/test_scene.h"

namespace {

// Opens a real offscreen context for each test and checks the GL state that results, not the calls
// that set it. The mapping tests set the global resolution and grid step, call
// applyDisplayMapping, then read the matrices back and compare them with positions computed
// independently. Opening comes first because each GL query needs a current context, and tear-down
// restores the globals that outlive it.
class DisplayMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs, so
        // closeRenderWindow is also called after a failed open.
        ASSERT_TRUE(openRenderWindow("mapping", 640, 480, 32, 0)) << offscreenFailure();
    }

    void TearDown() override
    {
        closeRenderWindow();
        selectResolution(2);
        gridStep = 4;
    }
};

struct Vertex {
    float x, y, z;
};

// Column-major 4 x 4 matrix applied to (x, y, z, 1).
Vertex transform(const float* m, Vertex v)
{
    // Indices 3, 7, 11 and 15 form the bottom row; dividing by w keeps the result right even if
    // the matrix is not affine.
    float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
    return Vertex{(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12]) / w,
                  (m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13]) / w,
                  (m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]) / w};
}

// Where a trace pixel should land in normalised device coordinates for a half-step h.
Vertex expectedPlace(Vertex v, int h)
{
    // With h = 2, x = -2 lands on the left edge at -1 and x = traceWidth - 2 on the right edge at
    // 1.
    return Vertex{2.0f * (v.x + h) / traceWidth - 1.0f, 2.0f * (v.y + h) / traceHeight - 1.0f,
                  2.0f * v.z};
}

// Reads traceWidth and traceHeight as they are now, so the resolution must not have changed since
// the mapping was applied.
void expectMapping(int h)
{
    float modelView[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Indices 0, 5, 10 and 15 are the diagonal. An identity projection is what allows the
    // model-view matrix alone to be used below.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(projection[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    for (Vertex v : {Vertex{0, 0, 0}, Vertex{float(traceWidth), float(traceHeight), 0},
                     Vertex{17, 5, 0.25f}, Vertex{-3, float(traceHeight) / 2, -1}}) {
        Vertex got = transform(modelView, v);
        Vertex want = expectedPlace(v, h);
        EXPECT_NEAR(got.x, want.x, 1e-5f) << v.x << "," << v.y;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << v.x << "," << v.y;
        EXPECT_NEAR(got.z, want.z, 1e-5f) << v.z;
    }
}

}  // namespace

TEST_F(DisplayMappingTest, NewContextHasTheInitialState)
{
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.78431374f);
    EXPECT_EQ(clear[1], 0.78431374f);
    EXPECT_EQ(clear[2], 0.78431374f);
    EXPECT_EQ(clear[3], 0.0f);
    float depthClear = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
    EXPECT_EQ(depthClear, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    EXPECT_EQ(setupSceneCount > 0, true);
}

TEST_F(DisplayMappingTest, TracePixelsFillTheClientAreaShiftedByHalfAGridStep)
{
    struct Case {
        int resolution, step, width, height;
    };
    // The last case has an empty client area: width 0 is kept, while height 0 is expected to
    // become 1.
    for (Case c : {Case{2, 4, 640, 480}, Case{0, 32, 640, 480}, Case{5, 2, 800, 600},
                   Case{3, 16, 300, 700}, Case{1, 8, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "resolution " << c.resolution << ", step " << c.step
                                        << ", window " << c.width << "x" << c.height);
        selectResolution(c.resolution);
        gridStep = c.step;
        // Whatever the matrices held before, the mapping replaces.
        glMatrixMode(GL_PROJECTION);
        glScalef(3.0f, 0.5f, 2.0f);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(7.0f, 1.0f, 0.0f);
        // Leaves another matrix mode selected, so the GL_MODELVIEW check below passes only if the
        // mapping selects that mode itself.
        glMatrixMode(GL_TEXTURE);
        applyDisplayMapping(c.width, c.height);
        int height = c.height == 0 ? 1 : c.height;
        EXPECT_EQ(windowWidth, c.width);
        EXPECT_EQ(windowHeight, height);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], height);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        expectMapping(c.step / 2);
    }
}

// The shift is stored in the model-view matrix: step 4 gives 2, which stays after gridStep becomes
// 32, and only the second mapping makes it 16.
TEST_F(DisplayMappingTest, GridStepChangeKeepsTheOldShiftUntilTheNextMapping)
{
    gridStep = 4;
    applyDisplayMapping(640, 480);
    gridStep = 32;
    expectMapping(2);
    applyDisplayMapping(640, 480);
    expectMapping(16);
}

TEST_F(DisplayMappingTest, MappingClearsColourAndDepth)
{
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Sets the clear colour without clearing, so the red pixels can turn blue only through a clear
    // inside applyDisplayMapping.
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    applyDisplayMapping(640, 480);
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::string error;
    ASSERT_TRUE(readOffscreenPixels(width, height, rgba, error)) << error;
    ASSERT_EQ(rgba.size(), size_t(width) * height * 4);
    // Samples every 997th pixel; the factor 4 keeps i on a red byte and i + 2 on a blue one.
    for (size_t i = 0; i < rgba.size(); i += 4 * 997) {
        EXPECT_EQ(rgba[i], 0) << i;
        EXPECT_EQ(rgba[i + 2], 255) << i;
    }
    float depth = 0.0f;
    glReadPixels(320, 240, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
}
