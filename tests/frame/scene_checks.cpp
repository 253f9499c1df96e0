// scene_checks.cpp -- what the scene tests share; replaces operator new and delete to count
#include "scene_checks.h"

#include <cmath>
#include <cstdlib>
#include <new>

// Counts allocations for the whole test binary by replacing the global operator new and delete,
// and aims primary rays at points of the current scene. The two counts only grow; their difference
// is what is still live, so tests compare it before and after some work.
static long allocations = 0;
static long releases = 0;

void* operator new(std::size_t size)
{
    ++allocations;
    // malloc(0) may return null, which would look like a failed allocation, so zero bytes become
    // one.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    // Deleting null matches no new; counting it would make the live count too low.
    if (p != nullptr)
        ++releases;
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

long allocationCount()
{
    return allocations;
}

long liveAllocationCount()
{
    return allocations - releases;
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Sample tracePrimaryTowards(const Vec3& point, Ray& ray)
{
    for (uint32_t i = 0; i < objectCount; ++i)
        objectList[i]->prepareFrame(camera);
    Vec3 seen = viewSpace(camera, point);
    int column = static_cast<int>(std::floor(projectColumn(camera, seen)));
    int row = static_cast<int>(std::floor(projectRow(camera, seen)));
    // The ray takes the pixel's direction, so it can pass slightly beside the point itself.
    Vec3 direction = pixelDirection(column, row);
    normalise(direction);
    ray = Ray{camera.eye, direction, farAway, nullptr, 0};
    Sample sample;
    traceRay(ray, sample, 0, column, row);
    return sample;
}
