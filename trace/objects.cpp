// objects.cpp -- the scene-object defaults, the process's scene and its object list
#include "trace/objects.h"
#include "trace/scene.h"

// Holds the process's one scene, the list append that fills it, and an object's defaults: a
// rectangle test for primary rays and part 0.
Scene scene;

bool SceneObject::coversPixel(int column, int row) const
{
    if (coversAll)
        return true;
    return column >= screenRect.minColumn && column <= screenRect.maxColumn &&
           row >= screenRect.minRow && row <= screenRect.maxRow;
}

int SceneObject::hitPart(const Hit&) const
{
    return 0;
}

bool addObject(Scene& scene, SceneObject* object)
{
    if (scene.objectCount >= objectCapacity)
        return false;
    // Only the pointer is stored, so the object must outlive its place in the list.
    scene.objects[scene.objectCount] = object;
    scene.objectCount++;
    return true;
}
