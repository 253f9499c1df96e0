// box_built.cpp -- boxtrace's scene as every set-up leaves it
#include "tests/scenes/built_scenes.h"

#include "tests/scenes/scene_checks.h"

// Checks the global scene against fixed values for the plane and lights, and against the caller's
// own boxes, whose geometry is left to the calling test.
static const Vec3 white = {1.0f, 1.0f, 1.0f};

void expectBuiltBoxScene(const boxes::BoxScene& objects)
{
    // The checks below index the plane at 0 and box k at 1 + k, so a shorter list must stop the
    // function here.
    ASSERT_EQ(scene.objectCount, 9u);
    const Plane* plane = dynamic_cast<const Plane*>(scene.objects[0]);
    ASSERT_NE(plane, nullptr);
    expectNear(plane->normal, Vec3{0.0f, 1.0f, 0.0f}, 0.0f);
    EXPECT_EQ(plane->planeConstant, 0.0f);
    expectNear(plane->colour, Vec3{0.2f, 0.2f, 0.5f}, 0.0f);
    EXPECT_EQ(plane->reflectivity, 0.0f);
    EXPECT_EQ(plane->surfaceWeight, 1.0f);
    for (int k = 0; k < boxes::boxCount; ++k) {
        // Addresses are compared, not values: animating these boxes must move the listed ones.
        EXPECT_EQ(scene.objects[1 + k], &objects.boxes[k]) << "box " << k;
        expectNear(objects.boxes[k].colour, white, 0.0f);
    }

    EXPECT_EQ(scene.lightCount, 2u);
    expectNear(scene.lights[0].position, Vec3{9.0f, 9.0f, -5.0f}, 0.0f);
    expectNear(scene.lights[0].colour, Vec3{0.6f, 0.8f, 0.6f}, 0.0f);
    expectNear(scene.lights[1].position, Vec3{-9.0f, 9.0f, 9.0f}, 0.0f);
    expectNear(scene.lights[1].colour, Vec3{0.9f, 0.7f, 0.7f}, 0.0f);
}
