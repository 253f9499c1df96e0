// sampling_fixtures.h -- scene objects and store checks shared by the sampler's tests
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sampling/internal.h"
#include "sampling/sampling.h"

// The trace grids of the programs' resolution table.
struct GridSize {
    int width, height;
};
constexpr int gridSizeCount = 6;
constexpr GridSize gridSizes[gridSizeCount] = {
    {160, 120}, {320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768},
};
// What the programs allocate: the largest grid.
constexpr int storeCapacity = 1024 * 768;

struct Pixel {
    int column;
    int row;
    bool operator==(const Pixel& other) const
    {
        return column == other.column && row == other.row;
    }
};

std::ostream& operator<<(std::ostream& out, const Pixel& p);

// Never hit by anything. The tracer asks every object's coversPixel once per primary ray,
// so this object, placed last in the list, logs every primary ray of a frame in order. Its
// prepareFrame runs after the store's reset and before the first ray: there it counts the
// pixel-map entries that are still set.
class PrimaryRayLog : public SceneObject {
public:
    mutable std::vector<Pixel> pixels;
    bool recording = true;
    int mapEntriesAtStart = -1;
    int countersAtStart = -1;

    void prepareFrame(const Camera& view) override;
    bool coversPixel(int column, int row) const override;
    int intersectPrimary(const Vec3& direction, Hit& hit) const override;
    int intersect(const Ray& ray, Hit& hit) const override;
    void surfaceNormal(const Vec3& point, const Hit& hit, Vec3& normal) const override;
};

// A flat object that primary rays meet at a fixed distance exactly through the pixels a
// predicate picks; other rays never meet it. Its colour depends on the pixel, so that an
// interpolated colour differs from a traced one; the colour is changed by every primary ray,
// so the object serves sampling on one thread only.
class PixelPatch : public SceneObject {
public:
    std::function<bool(int, int)> covers;
    float distance = 1.0f;

    void prepareFrame(const Camera& view) override;
    bool coversPixel(int column, int row) const override;
    int intersectPrimary(const Vec3& direction, Hit& hit) const override;
    int intersect(const Ray& ray, Hit& hit) const override;
    void surfaceNormal(const Vec3& point, const Hit& hit, Vec3& normal) const override;

private:
    mutable Pixel lastPixel = {0, 0};
};

// Makes the process's scene a fresh one of the objects in order (both lights shading, at the
// origin until a test places them), and forgets the sampler's shadow caches.
void useObjects(const std::vector<SceneObject*>& objects);

// The view of a camera on an orbit of radius 7.5 around the scene, as the programs' camera
// circles, at a millisecond count, for a trace grid of the given size.
Camera orbitView(uint32_t tick, int width, int height);

// The ray the sampler casts through the pixel, traced afresh in the process's scene with the
// sampler's shadow caches as they stand.
Sample tracePrimary(const Camera& view, int column, int row);

// Position and colour of vertex v.
Pixel vertexPixel(int v);
Vec3 vertexColour(int v);

// Checks everything the store promises after a frame of the view's grid at the grid step,
// given the frame's log of primary rays and its count of them; returns the failures, empty if
// none. Sampled alone, the slots must also be in the order of creation, and the primary rays
// cast grid points first, then each size of step in the order of its slots.
std::vector<std::string> storeFaults(const Camera& view, int gridStep,
                                     const std::vector<Pixel>& traced, int primaryRays,
                                     bool alone = true);

// The slots of the frame's Samples, those left empty skipped.
std::vector<int> filledSlots();

// Number of pixel-map entries that are set, over the whole capacity.
int setMapEntries();
// The sum of the store's counts and the sampler's ray counts: 0 right after a reset.
int storeAndRayCounts();
