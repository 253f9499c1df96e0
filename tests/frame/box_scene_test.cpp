// box_scene_test.cpp -- the scene of boxtrace: its objects, lights, pulsing, hooks and set-up
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "fake_platform.h"
#include "frame/frame.h"
#include "gl_context.h"
#include "scene_checks.h"
#include "scenes/boxes/box_scene.h"

namespace {

const Vec3 white = {1.0f, 1.0f, 1.0f};

void expectBuiltScene()
{
    ASSERT_EQ(objectCount, 9u);
    const Plane* plane = dynamic_cast<const Plane*>(objectList[0]);
    ASSERT_NE(plane, nullptr);
    expectNear(plane->normal, Vec3{0.0f, 1.0f, 0.0f}, 0.0f);
    EXPECT_EQ(plane->planeConstant, 0.0f);
    expectNear(plane->colour, Vec3{0.2f, 0.2f, 0.5f}, 0.0f);
    EXPECT_EQ(plane->reflectivity, 0.0f);
    EXPECT_EQ(plane->surfaceWeight, 1.0f);
    for (int k = 0; k < boxes::boxCount; ++k) {
        EXPECT_EQ(objectList[1 + k], boxes::sceneBoxes[k]) << "box " << k;
        expectNear(boxes::sceneBoxes[k]->colour, white, 0.0f);
    }

    EXPECT_EQ(lightCount, 2u);
    expectNear(lights[0].position, Vec3{9.0f, 9.0f, -5.0f}, 0.0f);
    expectNear(lights[0].colour, Vec3{0.6f, 0.8f, 0.6f}, 0.0f);
    expectNear(lights[1].position, Vec3{-9.0f, 9.0f, 9.0f}, 0.0f);
    expectNear(lights[1].colour, Vec3{0.9f, 0.7f, 0.7f}, 0.0f);
    EXPECT_EQ(lights[0].lastOccluder, nullptr);
    EXPECT_EQ(lights[1].lastOccluder, nullptr);
}

TEST(BoxScene, BuildsPlaneBoxesAndLights)
{
    boxes::buildScene();
    expectBuiltScene();
    // The set-up geometry, which the first animateScene replaces.
    expectNear(boxes::sceneBoxes[0]->centre, Vec3{1.0f, 3.0f, 1.0f}, 0.0f);
    expectNear(boxes::sceneBoxes[3]->centre, Vec3{-1.0f, 1.0f, 1.0f}, 0.0f);
    expectNear(boxes::sceneBoxes[6]->centre, Vec3{1.0f, 1.0f, -1.0f}, 0.0f);
    expectNear(boxes::sceneBoxes[5]->halfSize, Vec3{0.25f, 0.25f, 0.25f}, 0.0f);
}

// A full-screen switch builds the scene again: what the user or the tracer changed is reset,
// and the same objects are reused, so memory stays flat however often it happens.
TEST(BoxScene, RebuildingResetsTheSceneAndAllocatesNothing)
{
    boxes::buildScene();
    SceneObject* first[9];
    for (int i = 0; i < 9; ++i)
        first[i] = objectList[i];

    boxes::animateScene(3.0f);
    lightCount = 1;
    lights[0].lastOccluder = objectList[4];
    lights[1].lastOccluder = objectList[0];
    objectCount = 40;
    boxes::sceneBoxes[2]->colour = Vec3{0.0f, 0.0f, 0.0f};

    long before = allocationCount();
    for (int rebuild = 0; rebuild < 100; ++rebuild)
        boxes::buildScene();
    EXPECT_EQ(allocationCount(), before);
    expectBuiltScene();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(objectList[i], first[i]) << "object " << i;
    EXPECT_EQ(boxes::sceneBoxes[2]->reflectivity, 0.0f);
}

TEST(BoxScene, AtTimeZeroEveryBoxHasTheMeanHalfEdge)
{
    boxes::buildScene();
    boxes::animateScene(0.0f);
    const Vec3 centres[boxes::boxCount] = {
        {0.75f, 2.05f, 0.75f},  {-0.75f, 2.05f, 0.75f},  {0.75f, 0.55f, 0.75f},  {-0.75f, 0.55f, 0.75f},
        {0.75f, 2.05f, -0.75f}, {-0.75f, 2.05f, -0.75f}, {0.75f, 0.55f, -0.75f}, {-0.75f, 0.55f, -0.75f},
    };
    for (int k = 0; k < boxes::boxCount; ++k) {
        SCOPED_TRACE("box " + std::to_string(k));
        const Box& box = *boxes::sceneBoxes[k];
        expectNear(box.centre, centres[k], 1e-6f);
        expectNear(box.halfSize, Vec3{0.625f, 0.625f, 0.625f}, 0.0f);
        EXPECT_EQ(box.reflectivity, 0.5f);
        EXPECT_EQ(box.surfaceWeight, 0.5f);
        expectNear(box.colour, white, 0.0f);
    }
    const Box& box0 = *boxes::sceneBoxes[0];
    Vec3 low = subtract(box0.centre, box0.halfSize);
    Vec3 high = add(box0.centre, box0.halfSize);
    expectNear(low, Vec3{0.125f, 1.425f, 0.125f}, 1e-6f);
    expectNear(high, Vec3{1.375f, 2.675f, 1.375f}, 1e-6f);
}

// Box k pulses with angular frequency 1 + 0.15123123 k per unit of animation time: a quarter
// pulse after t = (pi / 2) / (1 + 0.15123123 k) it is largest, three quarters smallest.
TEST(BoxScene, EachBoxPulsesAtItsOwnRate)
{
    boxes::buildScene();
    const double quarterTurn = std::acos(0.0);
    for (int k = 0; k < boxes::boxCount; ++k) {
        SCOPED_TRACE("box " + std::to_string(k));
        double rate = 1.0 + 0.15123123 * k;
        boxes::animateScene(static_cast<float>(quarterTurn / rate));
        EXPECT_NEAR(boxes::sceneBoxes[k]->halfSize.x, 1.0f, 1e-5f);
        EXPECT_EQ(boxes::sceneBoxes[k]->halfSize.y, boxes::sceneBoxes[k]->halfSize.x);
        EXPECT_EQ(boxes::sceneBoxes[k]->halfSize.z, boxes::sceneBoxes[k]->halfSize.x);
        boxes::animateScene(static_cast<float>(3.0 * quarterTurn / rate));
        EXPECT_NEAR(boxes::sceneBoxes[k]->halfSize.x, 0.25f, 1e-5f);
        expectNear(boxes::sceneBoxes[k]->centre, boxes::boxCentre(k), 0.0f);
    }
}

TEST(BoxScene, HookGivesTheCameraItsOrbit)
{
    EXPECT_EQ(orbitRadius, 5.0f);
    selectResolution(3);
    updateCamera(0);
    expectNear(camera.eye, Vec3{5.0f, 7.0f, 0.0f}, 1e-6f);
    expectNear(camera.forward, Vec3{-0.640184f, -0.768221f, 0.0f}, 1e-6f);
    expectNear(camera.right, Vec3{0.0f, 0.0f, 1.0f}, 1e-6f);
    expectNear(camera.up, Vec3{-0.768221f, 0.640184f, 0.0f}, 1e-6f);
    expectNear(camera.baseDirection, Vec3{-0.125233f, -1.197347f, -1.0f}, 1e-6f);
    expectNear(camera.columnStep, Vec3{0.0f, 0.0f, 0.003125f}, 1e-7f);
    expectNear(camera.rowStep, Vec3{-0.002146f, 0.001788f, 0.0f}, 1e-6f);
    selectResolution(2);
}

// The hit index is the position in objectList plus one: the plane 1, sceneBoxes[k] k + 2.
TEST(BoxScene, PrimaryRayOnTheFourthBoxReportsIndexFive)
{
    selectResolution(2);
    boxes::buildScene();
    boxes::animateScene(0.0f);
    updateCamera(9425);  // the eye near (-5, 2, 0), facing the boxes' -x faces
    Ray ray;
    Sample sample = tracePrimaryTowards(Vec3{-1.375f, 0.9f, 0.75f}, ray);
    EXPECT_EQ(ray.hitObject, boxes::sceneBoxes[3]);
    EXPECT_EQ(ray.hitIndex, 5);
    EXPECT_EQ(sample.signature & 63u, 5u);
}

TEST(BoxScene, HooksLeadToTheBoxScene)
{
    boxes::buildScene();
    animateScene(0.0f);
    EXPECT_EQ(boxes::sceneBoxes[4]->halfSize.x, 0.625f);
    expectNear(boxes::sceneBoxes[4]->centre, Vec3{0.75f, 2.05f, -0.75f}, 1e-6f);
}

class BoxSceneSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(makeTestContext(640, 480, reason)) << reason;
        fakeReset();
    }
};

// Set-up in a rendering context: the scene's own drawing state, the scene, the sample store
// and the help texture from ./data/keys.bmp.
TEST_F(BoxSceneSetup, SetsStateBuildsAndLoadsTheHelpPicture)
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glShadeModel(GL_FLAT);
    lightCount = 1;

    EXPECT_TRUE(setupScene());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_SMOOTH));
    GLint hint = 0;
    GLint shading = 0;
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &hint);
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    EXPECT_EQ(hint, GL_FASTEST);
    EXPECT_EQ(shading, GL_SMOOTH);
    expectBuiltScene();
    EXPECT_NE(helpTexture.name, 0u);
    EXPECT_EQ(helpTexture.width, 256);
    EXPECT_EQ(helpTexture.height, 192);
    EXPECT_TRUE(fake.boxes.empty());
}

// Every new context gets a new help texture record; memory of the scene stays flat.
TEST_F(BoxSceneSetup, RepeatedSetUpKeepsMemoryFlat)
{
    ASSERT_TRUE(setupScene());
    long before = liveAllocationCount();
    for (int setUp = 0; setUp < 5; ++setUp)
        ASSERT_TRUE(setupScene());
    EXPECT_EQ(liveAllocationCount(), before);
    expectBuiltScene();
}

// Without the picture the program runs on: the scene is built, the overlay is plain white.
TEST_F(BoxSceneSetup, MissingHelpPictureIsReportedAndSetUpGoesOn)
{
    char original[4096];
    ASSERT_NE(getcwd(original, sizeof original), nullptr);
    char pattern[] = "/tmp/frame_scene_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    bool loaded = setupScene();
    ASSERT_EQ(chdir(original), 0);
    rmdir(pattern);

    EXPECT_FALSE(loaded);
    EXPECT_NE(helpTexture.name, 0u);
    EXPECT_EQ(helpTexture.width, 0);
    EXPECT_EQ(fake.boxes.size(), 1u);
    expectBuiltScene();
}

}  // namespace
