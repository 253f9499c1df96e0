// objects.cpp -- the scene-object defaults and the process-wide object list
#include "trace/objects.h"

SceneObject* objectList[objectCapacity];
uint32_t objectCount = 0;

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

bool addObject(SceneObject* object)
{
    if (objectCount >= objectCapacity)
        return false;
    objectList[objectCount] = object;
    objectCount++;
    return true;
}
