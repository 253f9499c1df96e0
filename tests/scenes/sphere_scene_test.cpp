// sphere_scene_test.cpp -- the scene of spheretrace: colours, orbits, hooks and set-up; and
// both scenes in one binary, as a renderer that picks its scene at run time links them
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/frame.h"
#include "tests/scenes/built_scenes.h"
#include "tests/scenes/scene_checks.h"
#include "tests/support/allocations.h"
#include "tests/support/settings_scope.h"
#include "scenes/boxes/box_scene.h"
#include "scenes/spheres/sphere_scene.h"

namespace {

const Vec3 white = {1.0f, 1.0f, 1.0f};

TEST(SphereScene, GeneratorGivesTheKnownSequence)
{
    spheres::SphereScene objects;
    const int expected[12] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145};
    for (int draw : expected)
        EXPECT_EQ(spheres::drawSceneRandom(objects), draw);
}

// The generator is never seeded again: each set-up colours the orbiting spheres with the next
// draws, the first of each three blue and the third red.
TEST(SphereScene, EverySetUpTakesTheNextColours)
{
    spheres::SphereScene objects;
    const Vec3 firstSetUp[3] = {{0.1933f, 0.5636f, 0.0013f}, {0.4799f, 0.5850f, 0.8087f}, {0.8228f, 0.8959f, 0.3503f}};
    const Vec3 secondSetUp[3] = {{0.3040f, 0.5135f, 0.7105f}, {0.3644f, 0.0914f, 0.0150f}, {0.9885f, 0.1659f, 0.1473f}};
    spheres::buildScene(objects, scene);
    expectBuiltSphereScene(objects);
    for (int k = 0; k < 3; ++k)
        expectNear(objects.spheres[k].colour, firstSetUp[k], 0.00005f);
    expectNear(objects.spheres[0].colour, Vec3{6334 / 32768.0f, 18467 / 32768.0f, 41 / 32768.0f}, 0.0f);

    spheres::animateScene(objects, 2.0f);
    for (int k = 0; k < 3; ++k)
        expectNear(objects.spheres[k].colour, firstSetUp[k], 0.00005f);

    spheres::buildScene(objects, scene);
    for (int k = 0; k < 3; ++k)
        expectNear(objects.spheres[k].colour, secondSetUp[k], 0.00005f);
}

TEST(SphereScene, AtTimeZeroTheSpheresStandWhereExpected)
{
    spheres::SphereScene objects;
    spheres::buildScene(objects, scene);
    spheres::animateScene(objects, 0.0f);
    const Vec3 centres[3] = {{2.251879f, 1.0f, 0.0f}, {-1.710001f, 1.0f, 2.961812f}, {-1.664061f, 1.0f, -2.882233f}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("sphere " + std::to_string(k));
        expectNear(objects.spheres[k].centre, centres[k], 1e-6f);
        EXPECT_EQ(objects.spheres[k].radius, 0.5f);
    }
    const Sphere& central = objects.spheres[3];
    expectNear(central.centre, Vec3{0.0f, 1.0f, 0.0f}, 0.0f);
    EXPECT_EQ(central.radius, 1.0f);
    expectNear(central.colour, Vec3{0.3f, 0.3f, 0.5f}, 0.0f);
    EXPECT_EQ(central.reflectivity, 0.5f);
    EXPECT_EQ(central.surfaceWeight, 0.5f);
}

// After weeks of uptime 4a passes 2^23, where a 32-bit float has no fraction left: 4a - 1.5
// must then be formed in double, or it rounds by half a radian and the sphere jumps. The
// figures below come from this script (/usr/bin/python3; struct rounds to float where the
// orbit rounds, everything else is double; a 40-digit bc run of the same steps agrees):
//
//   import math, struct
//   f = lambda x: struct.unpack('f', struct.pack('f', x))[0]
//   for tick in (2000000000, 3500000000, 4000000000, 4294967000):
//       t = f(f(tick) * f(0.0004))                  # animTime
//       u = f(t * f(1.6))
//       for k in range(3):
//           a = f(f(k * f(2.0943947)) + u)
//           r = f(3 + 0.75 * math.sin(f(4 * a) - 1.5))
//           print(tick, '%.9g' % t, '%.9g %.9g' % (f(r * math.cos(a)), f(r * math.sin(a))))
//
// Each figure is rounded to float once from a double, so any faithful sin and cos give these
// bits. At 2000000000 ms 4a is below 2^23 and the 32-bit subtraction was exact too; at the
// other three it was not, and every sphere stood 0.08 to 0.37 away from these centres.
struct LargeTickCase {
    uint32_t tick;
    float animTime;
    Vec3 centres[3];
};

const LargeTickCase largeTickCases[] = {
    {2000000000u, 800000.0f,
     {{-1.54669881f, 1.0f, 2.93646359f},
      {-1.69875395f, 1.0f, -2.88739991f},
      {2.25906301f, 1.0f, 0.0506265797f}}},
    {3500000000u, 1400000.0f,
     {{2.90749073f, 1.0f, 1.42495048f},
      {-2.83932137f, 1.0f, 2.32388616f},
      {-0.0150699699f, 1.0f, -2.25067568f}}},
    {4000000000u, 1600000.0f,
     {{-1.99015999f, 1.0f, -2.90150023f},
      {2.35313487f, 1.0f, -0.408781469f},
      {-1.64099276f, 1.0f, 2.95306444f}}},
    {4294967000u, 1717986.75f,
     {{-0.361192316f, 1.0f, -2.33053613f},
      {2.60704136f, 1.0f, 0.736824214f},
      {-2.89710402f, 1.0f, 2.05146813f}}},
};

TEST(SphereScene, AtLargeTicksTheOrbitIsWorkedOutInDoubleAfter4a)
{
    spheres::SphereScene objects;
    spheres::buildScene(objects, scene);
    for (const LargeTickCase& c : largeTickCases) {
        SCOPED_TRACE("tick " + std::to_string(c.tick));
        EXPECT_EQ(animTime(c.tick), c.animTime);
        spheres::animateScene(objects, animTime(c.tick));
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE("sphere " + std::to_string(k));
            const Vec3 centre = objects.spheres[k].centre;
            EXPECT_EQ(centre.x, c.centres[k].x);
            EXPECT_EQ(centre.y, c.centres[k].y);
            EXPECT_EQ(centre.z, c.centres[k].z);
        }
    }
}

// Over a whole revolution: the orbit swings between 2.25 and 3.75 at height 1, the three stay
// a third of a turn apart, and none comes closer to a pillar than its own radius.
TEST(SphereScene, OrbitingSpheresSwingAndClearThePillars)
{
    spheres::SphereScene objects;
    spheres::buildScene(objects, scene);
    const double turn = 2.0 * std::acos(-1.0);
    const double revolution = turn / 1.6;
    double nearestPillar = 1e9;
    double smallest = 1e9;
    double largest = 0.0;
    const int steps = 20000;
    for (int step = 0; step < steps; ++step) {
        float t = static_cast<float>(revolution * step / steps);
        spheres::animateScene(objects, t);
        double angles[3];
        for (int k = 0; k < 3; ++k) {
            const Vec3 c = objects.spheres[k].centre;
            ASSERT_EQ(c.y, 1.0f);
            double distance = std::hypot(c.x, c.z);
            smallest = std::min(smallest, distance);
            largest = std::max(largest, distance);
            angles[k] = std::atan2(c.z, c.x);
            for (int p = 2; p < spheres::boxCount; ++p) {
                const Box& pillar = objects.boxes[p];
                double dx = std::max(0.0, std::fabs(double(c.x) - pillar.centre.x) - pillar.halfSize.x);
                double dz = std::max(0.0, std::fabs(double(c.z) - pillar.centre.z) - pillar.halfSize.z);
                nearestPillar = std::min(nearestPillar, std::hypot(dx, dz));
            }
        }
        for (int k = 1; k < 3; ++k) {
            double gap = std::remainder(angles[k] - angles[0] - k * turn / 3.0, turn);
            ASSERT_NEAR(gap, 0.0, 1e-5) << "t = " << t;
        }
    }
    EXPECT_NEAR(smallest, 2.25, 1e-3);
    EXPECT_NEAR(largest, 3.75, 1e-3);
    EXPECT_GT(nearestPillar, 0.5);
    EXPECT_NEAR(nearestPillar, 0.564, 0.01);
}

TEST(SphereScene, HookGivesTheCameraItsWiderOrbit)
{
    EXPECT_EQ(spheres::sceneHooks.orbitRadius, 7.5f);
    const Camera start = orbitCamera(spheres::sceneHooks.orbitRadius, 0);
    expectNear(start.eye, Vec3{7.5f, 7.0f, 0.0f}, 1e-6f);
    expectNear(start.forward, Vec3{-0.780869f, -0.624695f, 0.0f}, 1e-6f);
    expectNear(start.right, Vec3{0.0f, 0.0f, 1.0f}, 1e-6f);
    const Camera lowest = orbitCamera(spheres::sceneHooks.orbitRadius, 9425);
    expectNear(lowest.eye, Vec3{-7.5f, 2.0f, 0.0f}, 1e-3f);
}

TEST(SphereScene, PrimaryRayOnTheCentralSphereReportsIndexFive)
{
    spheres::SphereScene objects;
    spheres::buildScene(objects, scene);
    spheres::animateScene(objects, 0.0f);
    const Camera camera = orbitCamera(spheres::orbitRadius, 0);
    Vec3 towardsEye = subtract(camera.eye, Vec3{0.0f, 1.0f, 0.0f});
    normalise(towardsEye);
    Ray ray;
    Sample sample = tracePrimaryTowards(camera, add(Vec3{0.0f, 1.0f, 0.0f}, towardsEye), ray);
    EXPECT_EQ(ray.hitObject, &objects.spheres[3]);
    EXPECT_EQ(ray.hitIndex, 5);
    EXPECT_EQ(sample.signature & 63u, 5u);
}

TEST(SphereScene, HooksLeadToTheSphereScene)
{
    const spheres::SphereScene& objects = spheres::sphereScene;
    scene.objectCount = 0;
    spheres::sceneHooks.setupScene(scene);
    expectBuiltSphereScene(objects);
    spheres::sceneHooks.animateScene(0.0f);
    EXPECT_NEAR(objects.spheres[0].centre.x, 2.251879f, 1e-6f);
}

// A renderer can build one scene, then the other: the list then holds only the second's.
TEST(BothScenes, CanBeBuiltOneAfterTheOtherInOneProgram)
{
    spheres::SphereScene objects;
    boxes::BoxScene boxObjects;
    boxes::buildScene(boxObjects, scene);
    ASSERT_EQ(scene.objectCount, 9u);
    spheres::buildScene(objects, scene);
    expectBuiltSphereScene(objects);
    for (uint32_t i = 0; i < scene.objectCount; ++i)
        for (int k = 0; k < boxes::boxCount; ++k)
            EXPECT_NE(scene.objects[i], &boxObjects.boxes[k]);
}

}  // namespace
