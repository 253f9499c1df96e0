// objects.cpp -- the scene-object defaults and the process-wide object list
#include "trace/trace.h"

SceneObject* objectList[objectCapacity];
uint32_t objectCount = 0;

int SceneObject::coversPixel(int column, int row) const
{
    if (coversAll)
        return 1;
    return column >= screenRect.minColumn && column <= screenRect.maxColumn &&
           row >= screenRect.minRow && row <= screenRect.maxRow;
}

int SceneObject::hitPart() const
{
    return 0;
}

void addObject(SceneObject* object)
{
    if (objectCount >= objectCapacity)
        return;
    objectList[objectCount] = object;
    objectCount++;
}
