// sphere_built.cpp -- spheretrace's scene as every set-up leaves it
#include "tests/scenes/built_scenes.h"

#include "tests/scenes/scene_checks.h"

// Checks the process's scene against the record it was built from, slot by slot: slot 0 is the
// plane, 1 to 4 the spheres, 5 to 10 the boxes. Objects are compared by address, so the record
// passed in must be the one last built into the scene.
static const Vec3 white = {1.0f, 1.0f, 1.0f};

void expectBuiltSphereScene(const spheres::SphereScene& objects)
{
    // 1 plane + 4 spheres + 6 boxes; a wrong count returns here, before the list is indexed.
    ASSERT_EQ(scene.objectCount, 11u);
    const Plane* plane = dynamic_cast<const Plane*>(scene.objects[0]);
    ASSERT_NE(plane, nullptr);
    expectNear(plane->normal, Vec3{0.0f, 1.0f, 0.0f}, 0.0f);
    expectNear(plane->colour, Vec3{0.2f, 0.2f, 0.5f}, 0.0f);
    for (int k = 0; k < spheres::sphereCount; ++k) {
        EXPECT_EQ(scene.objects[1 + k], &objects.spheres[k]) << "sphere " << k;
        // Holds for the central sphere too, until animateScene raises it to 0.5.
        EXPECT_EQ(objects.spheres[k].reflectivity, 0.0f);
        EXPECT_EQ(objects.spheres[k].surfaceWeight, 1.0f);
    }

    struct Placement {
        Vec3 centre, halfSize;
    };
    // Heights are centre plus or minus half size: the first box spans y -0.1 to 0.3, the second
    // 0.1 to 0.5, each pillar -0.6 to 3.4.
    const Placement placements[spheres::boxCount] = {
        {{0.0f, 0.1f, 0.0f}, {3.0f, 0.2f, 3.0f}},      {{0.0f, 0.3f, 0.0f}, {2.5f, 0.2f, 2.5f}},
        {{-2.0f, 1.4f, -2.0f}, {0.25f, 2.0f, 0.25f}}, {{-2.0f, 1.4f, 2.0f}, {0.25f, 2.0f, 0.25f}},
        {{2.0f, 1.4f, -2.0f}, {0.25f, 2.0f, 0.25f}},  {{2.0f, 1.4f, 2.0f}, {0.25f, 2.0f, 0.25f}},
    };
    for (int k = 0; k < spheres::boxCount; ++k) {
        SCOPED_TRACE("box " + std::to_string(k));
        const Box* box = &objects.boxes[k];
        EXPECT_EQ(scene.objects[5 + k], box);
        expectNear(box->centre, placements[k].centre, 0.0f);
        expectNear(box->halfSize, placements[k].halfSize, 0.0f);
        expectNear(box->colour, white, 0.0f);
        EXPECT_EQ(box->reflectivity, 0.0f);
        EXPECT_EQ(box->surfaceWeight, 1.0f);
    }

    EXPECT_EQ(scene.lightCount, 2u);
    expectNear(scene.lights[0].position, Vec3{9.0f, 9.0f, -5.0f}, 0.0f);
    expectNear(scene.lights[0].colour, Vec3{0.6f, 0.8f, 0.6f}, 0.0f);
    expectNear(scene.lights[1].position, Vec3{-9.0f, 9.0f, 9.0f}, 0.0f);
    expectNear(scene.lights[1].colour, Vec3{0.9f, 0.7f, 0.7f}, 0.0f);
}
