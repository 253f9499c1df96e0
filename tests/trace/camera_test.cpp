// camera_test.cpp -- a view's pixel mapping and its projection back to trace pixels
#include <cmath>

#include <gtest/gtest.h>

#include "trace/camera.h"
#include "trace_fixtures.h"

namespace {

void expectNear(const Vec3& v, const Vec3& expected, float tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

struct Grid {
    int width, height;
};
const Grid grids[] = {{160, 120}, {512, 384}, {640, 480}, {1024, 768}};

TEST(CameraView, PixelDirectionCornersAndCentre)
{
    for (const Grid& grid : grids) {
        SCOPED_TRACE(::testing::Message() << grid.width << "x" << grid.height);
        Camera view = lookAt(Vec3{3.0f, 6.0f, -4.0f}, Vec3{0.0f, 1.0f, 0.0f}, grid.width,
                             grid.height);
        Vec3 base = pixelDirection(view, 0, 0);
        EXPECT_EQ(base.x, view.baseDirection.x);
        EXPECT_EQ(base.y, view.baseDirection.y);
        EXPECT_EQ(base.z, view.baseDirection.z);
        Vec3 centre = unitPixelDirection(view, grid.width / 2, grid.height / 2);
        expectNear(centre, view.forward, 1e-5f);
        // Column traceWidth is the other edge of the view: 45 degrees off forward.
        Vec3 edge = unitPixelDirection(view, grid.width, grid.height / 2);
        EXPECT_NEAR(dot(edge, view.forward), std::sqrt(0.5f), 1e-5f);
        EXPECT_GT(dot(edge, view.right), 0.0f);
        // Row traceHeight is the top of the view, where rows lead.
        Vec3 top = unitPixelDirection(view, grid.width / 2, grid.height);
        EXPECT_GT(dot(top, view.up), 0.0f);
    }
}

// Projecting eye + pixelDirection(c, r) gives back (c, r), also far outside the grid.
TEST(CameraView, ProjectionInvertsPixelDirection)
{
    for (const Grid& grid : {grids[2], grids[3]}) {
        for (uint64_t seed = 1; seed <= 4; seed++) {
            TestRandom random(seed);
            Camera view = randomOrbitView(random, grid.width, grid.height);
            for (int c = -600; c <= grid.width + 600; c += 97) {
                for (int r = -400; r <= grid.height + 400; r += 89) {
                    Vec3 point = add(view.eye, pixelDirection(view, c, r));
                    Vec3 v = viewSpace(view, point);
                    ASSERT_GT(v.z, 0.0f);
                    EXPECT_NEAR(projectColumn(view, v), c, 0.01f) << c << "," << r;
                    EXPECT_NEAR(projectRow(view, v), r, 0.01f) << c << "," << r;
                }
            }
        }
    }
}

}  // namespace
