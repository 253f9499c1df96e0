// objects_test.cpp -- the object list's capacity and the common rectangle test
#include <vector>

#include <gtest/gtest.h>

#include "trace/objects.h"
#include "trace/scene.h"

namespace {

TEST(ObjectList, AddsInOrderAndStopsAtCapacity)
{
    std::vector<Plane> planes(objectCapacity + 5);
    Scene scene;
    for (uint32_t i = 0; i < planes.size(); i++)
        EXPECT_EQ(addObject(scene, &planes[i]), i < objectCapacity) << i;
    EXPECT_EQ(scene.objectCount, objectCapacity);
    for (uint32_t i = 0; i < objectCapacity; i++)
        ASSERT_EQ(scene.objects[i], &planes[i]) << i;

    // Emptying the list is how a scene starts again; the list must then refill from 0.
    scene.objectCount = 0;
    addObject(scene, &planes[7]);
    EXPECT_EQ(scene.objectCount, 1u);
    EXPECT_EQ(scene.objects[0], &planes[7]);
}

TEST(SceneObject, ConstructedWithNeutralWeights)
{
    Box box;
    Sphere sphere;
    Plane plane;
    for (const SceneObject* object : {static_cast<SceneObject*>(&box),
                                      static_cast<SceneObject*>(&sphere),
                                      static_cast<SceneObject*>(&plane)}) {
        EXPECT_EQ(object->reflectivity, 0.0f);
        EXPECT_EQ(object->surfaceWeight, 1.0f);
        EXPECT_FALSE(object->coversAll);
        // Only the box reports a part: the face axis its intersection found.
        EXPECT_EQ(object->hitPart(Hit{{0.0f, 0.0f}, 2, {}}), object == &box ? 2 : 0);
    }
}

// The default rectangle test (boxes and spheres) includes all four edges.
TEST(SceneObject, CoversPixelIsInclusiveAtEveryEdge)
{
    Box box;
    box.screenRect = ScreenRect{10, 20, 30, 45};
    struct Case {
        int column, row;
        bool covered;
    } cases[] = {
        {10, 30, true}, {20, 45, true}, {15, 37, true}, {10, 45, true}, {20, 30, true},
        {9, 37, false},  {21, 37, false}, {15, 29, false}, {15, 46, false}, {-1, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.coversPixel(c.column, c.row), c.covered) << c.column << "," << c.row;

    box.coversAll = true;
    for (const Case& c : cases)
        EXPECT_TRUE(box.coversPixel(c.column, c.row)) << c.column << "," << c.row;
}

TEST(Plane, CoversEveryPixel)
{
    Plane plane;
    plane.setPlane(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    for (int column : {-100000, -1, 0, 511, 1 << 30})
        for (int row : {-7, 0, 383, 2000000000})
            EXPECT_TRUE(plane.coversPixel(column, row));
}

}  // namespace
