// box_scene_test.cpp -- the scene of boxtrace: its objects, lights, pulsing and hooks
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "frame/frame.h"
#include "tests/scenes/built_scenes.h"
#include "tests/scenes/scene_checks.h"
#include "tests/support/allocations.h"
#include "tests/support/settings_scope.h"
#include "scenes/boxes/box_scene.h"

namespace {

// Builds the box scene from local objects or through its hooks, then compares geometry, camera
// vectors and one traced hit with precomputed numbers. Building fills the objects and points the
// global scene at them; animating afterwards rewrites centres and half sizes from the time alone,
// so tests that need a particular pose build first and animate second.
const Vec3 white = {1.0f, 1.0f, 1.0f};

TEST(BoxScene, BuildsPlaneBoxesAndLights)
{
    boxes::BoxScene objects;
    // The scene keeps pointers to these local boxes, so a test that uses the scene builds it anew
    // first.
    boxes::buildScene(objects, scene);
    expectBuiltBoxScene(objects);
    // The set-up geometry, which the first animateScene replaces.
    expectNear(objects.boxes[0].centre, Vec3{1.0f, 3.0f, 1.0f}, 0.0f);
    expectNear(objects.boxes[3].centre, Vec3{-1.0f, 1.0f, 1.0f}, 0.0f);
    expectNear(objects.boxes[6].centre, Vec3{1.0f, 1.0f, -1.0f}, 0.0f);
    expectNear(objects.boxes[5].halfSize, Vec3{0.25f, 0.25f, 0.25f}, 0.0f);
}

TEST(BoxScene, AtTimeZeroEveryBoxHasTheMeanHalfEdge)
{
    boxes::BoxScene objects;
    boxes::buildScene(objects, scene);
    boxes::animateScene(objects, 0.0f);
    const Vec3 centres[boxes::boxCount] = {
        {0.75f, 2.05f, 0.75f},  {-0.75f, 2.05f, 0.75f},  {0.75f, 0.55f, 0.75f},  {-0.75f, 0.55f, 0.75f},
        {0.75f, 2.05f, -0.75f}, {-0.75f, 2.05f, -0.75f}, {0.75f, 0.55f, -0.75f}, {-0.75f, 0.55f, -0.75f},
    };
    for (int k = 0; k < boxes::boxCount; ++k) {
        SCOPED_TRACE("box " + std::to_string(k));
        const Box& box = objects.boxes[k];
        expectNear(box.centre, centres[k], 1e-6f);
        // Midway between the extremes of the pulse: (0.25 + 1.0) / 2 = 0.625.
        expectNear(box.halfSize, Vec3{0.625f, 0.625f, 0.625f}, 0.0f);
        EXPECT_EQ(box.reflectivity, 0.5f);
        EXPECT_EQ(box.surfaceWeight, 0.5f);
        expectNear(box.colour, white, 0.0f);
    }
    const Box& box0 = objects.boxes[0];
    Vec3 low = subtract(box0.centre, box0.halfSize);
    Vec3 high = add(box0.centre, box0.halfSize);
    // Centre minus half edge: 0.75 - 0.625 = 0.125 across and 2.05 - 0.625 = 1.425 in height.
    expectNear(low, Vec3{0.125f, 1.425f, 0.125f}, 1e-6f);
    expectNear(high, Vec3{1.375f, 2.675f, 1.375f}, 1e-6f);
}

// Box k pulses with angular frequency 1 + 0.15123123 k per unit of animation time: a quarter
// pulse after t = (pi / 2) / (1 + 0.15123123 k) it is largest, three quarters smallest.
TEST(BoxScene, EachBoxPulsesAtItsOwnRate)
{
    boxes::BoxScene objects;
    boxes::buildScene(objects, scene);
    const double quarterTurn = std::acos(0.0);
    for (int k = 0; k < boxes::boxCount; ++k) {
        SCOPED_TRACE("box " + std::to_string(k));
        // For k = 7 the rate is about 2.0586, so that box is largest at t = 1.5708 / 2.0586, about
        // 0.763.
        double rate = 1.0 + 0.15123123 * k;
        boxes::animateScene(objects, static_cast<float>(quarterTurn / rate));
        EXPECT_NEAR(objects.boxes[k].halfSize.x, 1.0f, 1e-5f);
        EXPECT_EQ(objects.boxes[k].halfSize.y, objects.boxes[k].halfSize.x);
        EXPECT_EQ(objects.boxes[k].halfSize.z, objects.boxes[k].halfSize.x);
        boxes::animateScene(objects, static_cast<float>(3.0 * quarterTurn / rate));
        EXPECT_NEAR(objects.boxes[k].halfSize.x, 0.25f, 1e-5f);
        // Only the size pulses: the centre must be the same at every time, hence no tolerance.
        expectNear(objects.boxes[k].centre, boxes::boxCentre(k), 0.0f);
    }
}

TEST(BoxScene, HookGivesTheCameraItsOrbit)
{
    EXPECT_EQ(boxes::sceneHooks.orbitRadius, 5.0f);
    const Camera camera = orbitCamera(boxes::sceneHooks.orbitRadius, 0, resolution640);
    expectNear(camera.eye, Vec3{5.0f, 7.0f, 0.0f}, 1e-6f);
    // From the eye towards (0, 1, 0): (-5, -6, 0) divided by its length, the root of 61.
    expectNear(camera.forward, Vec3{-0.640184f, -0.768221f, 0.0f}, 1e-6f);
    expectNear(camera.right, Vec3{0.0f, 0.0f, 1.0f}, 1e-6f);
    expectNear(camera.up, Vec3{-0.768221f, 0.640184f, 0.0f}, 1e-6f);
    expectNear(camera.baseDirection, Vec3{-0.125233f, -1.197347f, -1.0f}, 1e-6f);
    // 640 steps of 0.003125 span 2 along right, starting from the -1 in baseDirection's z.
    expectNear(camera.columnStep, Vec3{0.0f, 0.0f, 0.003125f}, 1e-7f);
    expectNear(camera.rowStep, Vec3{-0.002146f, 0.001788f, 0.0f}, 1e-6f);
}

// The hit index is the position in the list plus one: the plane 1, box k k + 2.
TEST(BoxScene, PrimaryRayOnTheFourthBoxReportsIndexFive)
{
    boxes::BoxScene objects;
    boxes::buildScene(objects, scene);
    boxes::animateScene(objects, 0.0f);
    // The eye near (-5, 2, 0), facing the boxes' -x faces.
    const Camera camera = orbitCamera(boxes::orbitRadius, 9425);
    Ray ray;
    // At time zero box 3 has its -x face at -0.75 - 0.625 = -1.375, so the target lies on that
    // face; without animateScene the box would still have its set-up geometry.
    Sample sample = tracePrimaryTowards(camera, Vec3{-1.375f, 0.9f, 0.75f}, ray);
    EXPECT_EQ(ray.hitObject, &objects.boxes[3]);
    EXPECT_EQ(ray.hitIndex, 5);
    // The low six bits of the signature carry the hit index.
    EXPECT_EQ(sample.signature & 63u, 5u);
}

TEST(BoxScene, HooksLeadToTheBoxScene)
{
    const boxes::BoxScene& objects = boxes::boxScene;
    // Emptied so that a list left by an earlier test cannot pass for the hook's work.
    scene.objectCount = 0;
    boxes::sceneHooks.setupScene(scene);
    expectBuiltBoxScene(objects);
    boxes::sceneHooks.animateScene(0.0f);
    EXPECT_EQ(objects.boxes[4].halfSize.x, 0.625f);
    expectNear(objects.boxes[4].centre, Vec3{0.75f, 2.05f, -0.75f}, 1e-6f);
}

}  // namespace
