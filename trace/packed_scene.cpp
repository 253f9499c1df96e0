// packed_scene.cpp -- the frame's objects packed by kind for the tracer's searches, and the
// choice of the searches' lane width
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "hit_tests.h"
#include "lanes.h"
#include "packed_scene.h"
#include "searches.h"
#include "trace/tracing.h"

namespace {

// coversPixel as a rectangle: a plane covers every pixel.
void packRect(PackedRects& rects, int position, int kind, const SceneObject& object)
{
    rects.minColumn[position] = object.screenRect.minColumn;
    rects.maxColumn[position] = object.screenRect.maxColumn;
    rects.minRow[position] = object.screenRect.minRow;
    rects.maxRow[position] = object.screenRect.maxRow;
    // Set as -1, every bit on, so that the search can OR it straight into its comparison masks:
    // such an object passes whatever its rectangle holds.
    rects.coversAll[position] = object.coversAll || kind == packedPlane ? -1 : 0;
}

// Copies the plane into index at of the plane arrays. primaryNumerator is taken as the object
// holds it, not worked out here, so it must already match the eye the frame is packed for.
void packPlane(PackedPlanes& planes, int at, const Plane& plane)
{
    for (int axis = 0; axis < 3; axis++)
        planes.normal[axis][at] = component(plane.normal, axis);
    planes.planeConstant[at] = plane.planeConstant;
    planes.primaryNumerator[at] = plane.primaryNumerator;
}

// As with planes, the fields seen from the eye (eyeToCentre, eyeDistanceSquared) are copied, so
// they must be up to date for this view before packing. The primary rays' test reads them in place
// of the centre and the ray's origin.
void packSphere(PackedSpheres& spheres, int at, const Sphere& sphere)
{
    for (int axis = 0; axis < 3; axis++) {
        spheres.centre[axis][at] = component(sphere.centre, axis);
        spheres.eyeToCentre[axis][at] = component(sphere.eyeToCentre, axis);
    }
    spheres.radiusSquared[at] = sphere.radiusSquared;
    spheres.inverseRadius[at] = sphere.inverseRadius;
    spheres.eyeDistanceSquared[at] = sphere.eyeDistanceSquared;
}

// Unlike the other two kinds, a box has its eye fields worked out here, so eye must be the one the
// primary rays start from; the searches skip this work for them.
void packBox(PackedBoxes& boxes, int at, const Box& box, const Vec3& eye)
{
    const Vec3 low = subtract(box.centre, box.halfSize);
    const Vec3 high = add(box.centre, box.halfSize);
    const BoxSides<Lanes1> fromEye = boxSides<Lanes1>(oneLane(eye), oneLane(low), oneLane(high));
    float largest = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        const float l = component(low, axis);
        const float h = component(high, axis);
        boxes.low[axis][at] = l;
        boxes.high[axis][at] = h;
        boxes.lowWithTolerance[axis][at] = l - faceTolerance;
        boxes.highWithTolerance[axis][at] = h + faceTolerance;
        boxes.centre[axis][at] = component(box.centre, axis);
        boxes.inverseHalfSize[axis][at] = component(box.inverseHalfSize, axis);
        // Both faces count, by magnitude, because rounding follows the size of the coordinates and
        // not of the box: a small box far from the world's origin needs more room.
        largest = std::max({largest, std::fabs(l), std::fabs(h)});
        boxes.eyeBelow[axis][at] = onlyLane(fromEye.below[axis]);
        boxes.eyeAbove[axis][at] = onlyLane(fromEye.above[axis]);
        boxes.eyeNumerator[axis][at] = fromEye.numerator.axis[axis][0];
    }
    const Vec3 half = box.halfSize;
    // For a centre of (100, 0, 0) and half sizes (1, 2, 2) the half diagonal is 3 and largest is
    // 101, so reach is 3.00003 + 0.00101 plus ten face tolerances. Too small a reach would make
    // boxesOutOfReach drop boxes that the slab test hits.
    boxes.reach[at] = std::sqrt(dot(half, half)) * (1.0f + reachPerUnit) + 10.0f * faceTolerance +
                      reachPerUnit * largest;
}

// Lanes past the last object of a kind are masked off, but their arithmetic still runs:
// zeros keep it from meeting whatever an earlier frame, or nothing, left there.
template <class T, size_t N>
void clearLanesFrom(T (&array)[N], int from)
{
    // With 5 objects this clears indices 5 to 12; an eight-lane load from the last object, index
    // 4, reads up to 11. The width is the widest one whatever lane count was chosen, and the end
    // is clamped to the array.
    std::fill(array + from, array + std::min<size_t>(N, from + packedLanesMost), T(0));
}

void clearBounds(PackedBounds& bounds, int from)
{
    for (int axis = 0; axis < 3; axis++) {
        clearLanesFrom(bounds.low[axis], from);
        clearLanesFrom(bounds.high[axis], from);
    }
    clearLanesFrom(bounds.slackPerUnit, from);
}

void clearRects(PackedRects& rects, int from)
{
    clearLanesFrom(rects.minColumn, from);
    clearLanesFrom(rects.maxColumn, from);
    clearLanesFrom(rects.minRow, from);
    clearLanesFrom(rects.maxRow, from);
    clearLanesFrom(rects.coversAll, from);
}

// Needs the final counts, so it runs after all objects are packed. The arrays of a kind are
// cleared from that kind's count, but rects and bounds from the whole list's count, since they are
// indexed by list position.
void clearUnusedLanes(PackedScene& packed)
{
    const int planes = packed.packedCount[packedPlane];
    const int spheres = packed.packedCount[packedSphere];
    const int boxes = packed.packedCount[packedBox];
    for (int axis = 0; axis < 3; axis++) {
        clearLanesFrom(packed.planes.normal[axis], planes);
        clearLanesFrom(packed.spheres.centre[axis], spheres);
        clearLanesFrom(packed.spheres.eyeToCentre[axis], spheres);
        clearLanesFrom(packed.boxes.low[axis], boxes);
        clearLanesFrom(packed.boxes.high[axis], boxes);
        clearLanesFrom(packed.boxes.lowWithTolerance[axis], boxes);
        clearLanesFrom(packed.boxes.highWithTolerance[axis], boxes);
        clearLanesFrom(packed.boxes.centre[axis], boxes);
        clearLanesFrom(packed.boxes.inverseHalfSize[axis], boxes);
        clearLanesFrom(packed.boxes.eyeBelow[axis], boxes);
        clearLanesFrom(packed.boxes.eyeAbove[axis], boxes);
        clearLanesFrom(packed.boxes.eyeNumerator[axis], boxes);
    }
    clearLanesFrom(packed.boxes.reach, boxes);
    clearLanesFrom(packed.planes.planeConstant, planes);
    clearLanesFrom(packed.planes.primaryNumerator, planes);
    clearLanesFrom(packed.spheres.radiusSquared, spheres);
    clearLanesFrom(packed.spheres.inverseRadius, spheres);
    clearLanesFrom(packed.spheres.eyeDistanceSquared, spheres);
    clearRects(packed.rects, packed.objectCount);
    clearBounds(packed.bounds, packed.objectCount);
}

// Compares the exact dynamic type, so a class derived from Plane, Sphere or Box gives -1 too: the
// packed tests repeat only these three shapes' own operations. The static_casts in packObject and
// packBounds rely on this answer.
int kindOf(const SceneObject& object)
{
    const std::type_info& type = typeid(object);
    if (type == typeid(Plane))
        return packedPlane;
    if (type == typeid(Sphere))
        return packedSphere;
    if (type == typeid(Box))
        return packedBox;
    return -1;
}

// PackedBounds of an object: see there.
void packBounds(PackedBounds& bounds, int position, int kind, const SceneObject& object)
{
    for (int axis = 0; axis < 3; axis++) {
        // A plane keeps these infinite bounds, so no segment can lie beyond them.
        float low = -INFINITY;
        float high = INFINITY;
        if (kind == packedBox) {
            const Box& box = static_cast<const Box&>(object);
            const float c = component(box.centre, axis);
            const float h = component(box.halfSize, axis);
            // The slab test's own faces, in either order.
            const float l = std::min(c - h, c + h);
            const float u = std::max(c - h, c + h);
            const float slack = 10.0f * faceTolerance +
                                reachPerUnit * (1.0f + std::max(std::fabs(l), std::fabs(u)));
            low = l - slack;
            high = u + slack;
        } else if (kind == packedSphere) {
            const Sphere& sphere = static_cast<const Sphere&>(object);
            const Vec3& centre = sphere.centre;
            const float largest = std::max({std::fabs(centre.x), std::fabs(centre.y),
                                            std::fabs(centre.z)});
            // The same reach serves each axis, as largest is taken over all three coordinates.
            // Centre (3, 0, 0) and radius 1 give 1.00001 + 0.01 * 4 = 1.04001, so x runs from
            // 1.95999 to 4.04001. The absolute value keeps low below high for a negative radius.
            const float reach = std::fabs(sphere.radius) * (1.0f + reachPerUnit) +
                                sphereSlackPerUnit * (1.0f + largest);
            low = component(centre, axis) - reach;
            high = component(centre, axis) + reach;
        }
        bounds.low[axis][position] = low;
        bounds.high[axis][position] = high;
    }
    bounds.slackPerUnit[position] = kind == packedBox      ? reachPerUnit
                                    : kind == packedSphere ? sphereSlackPerUnit
                                                           : 0.0f;
}

void packObject(PackedScene& packed, int kind, int at, const SceneObject& object)
{
    if (kind == packedPlane)
        packPlane(packed.planes, at, static_cast<const Plane&>(object));
    else if (kind == packedSphere)
        packSphere(packed.spheres, at, static_cast<const Sphere&>(object));
    else
        packBox(packed.boxes, at, static_cast<const Box&>(object), packed.eye);
}

}  // namespace

int widestPackedLanes()
{
    // Asked of the processor once, by the first caller; never written after.
    static const int lanes = __builtin_cpu_supports("avx2") ? 8 : 4;
    return lanes;
}

// The groups of lanes: each run of consecutive objects of one kind, cut into groups.
static void groupRuns(PackedScene& packed, const int kinds[])
{
    // Box, box, sphere, box in four lanes gives three groups: boxes at 0 (held 3), the sphere at 0
    // (held 1) and the last box at 2 (held 1). placed counts the objects of each kind in earlier
    // runs, which matches the indices given out by packSceneInLanes because both go in list order.
    packed.groupCount = 0;
    int placed[packedKinds] = {};
    for (int first = 0; first < packed.objectCount;) {
        const int kind = kinds[first];
        int end = first;
        while (end < packed.objectCount && kinds[end] == kind)
            end++;
        for (int k = first; k < end;) {
            // A group's lanes stay within one word of the shadow search's bits.
            const int held = std::min({end - k, packed.lanes, 64 - k % 64});
            // Each group holds at least one object, so there are never more groups than objects. A
            // run starting at position 62 is cut after two objects, with held bits 3, and goes on
            // in a new group at 64.
            packed.groups[packed.groupCount++] =
                PackedScene::Group{kind, placed[kind] + k - first, k, (1 << held) - 1};
            k += held;
        }
        placed[kind] += end - first;
        first = end;
    }
}

// Returns false if some object is of no packed kind; the scene then has no groups and no objects.
// The list may hold at most objectCapacity objects. Shapes are copied, so a change to an object
// shows only after packing again.
bool packSceneInLanes(PackedScene& packed, const Scene& scene, const Camera& view, int lanes)
{
    packed.groupCount = 0;
    packed.objectCount = 0;
    for (int& count : packed.packedCount)
        count = 0;
    // Set before the loop below, because packBox reads it.
    packed.eye = view.eye;
    // Any request but a supported 8 falls back to 4. The groups are cut to this width and the
    // table must match it: a four-lane search would miss the upper half of an eight-lane group.
    packed.lanes = lanes == 8 && widestPackedLanes() == 8 ? 8 : 4;
    packed.searches = packed.lanes == 8 ? &packedSearchesAvx2 : &packedSearchesSse2;
    int kinds[objectCapacity];
    // All kinds are settled before anything is packed, since a kind of -1 would index packedCount
    // out of range.
    for (uint32_t i = 0; i < scene.objectCount; i++) {
        kinds[i] = kindOf(*scene.objects[i]);
        if (kinds[i] < 0)
            return false;
    }
    for (uint32_t i = 0; i < scene.objectCount; i++) {
        SceneObject& object = *scene.objects[i];
        // Only the pointer is kept; the searches hand it back as the hit object or occluder, so
        // the objects must outlive the use of this packing.
        packed.objects[i] = &object;
        packRect(packed.rects, static_cast<int>(i), kinds[i], object);
        packBounds(packed.bounds, static_cast<int>(i), kinds[i], object);
        // Reads the kind's count before packObject's argument advances it, so the placement and
        // the packed fields share one index.
        packed.placed[i] = PackedScene::Placement{kinds[i], packed.packedCount[kinds[i]]};
        packObject(packed, kinds[i], packed.packedCount[kinds[i]]++, object);
    }
    packed.objectCount = static_cast<int>(scene.objectCount);
    groupRuns(packed, kinds);
    clearUnusedLanes(packed);
    return true;
}

bool packScene(PackedScene& packed, const Scene& scene, const Camera& view)
{
    return packSceneInLanes(packed, scene, view, widestPackedLanes());
}

// Other folders know PackedScene only by name, so creating and deleting it happen here. The caller
// owns the result and gives it back to deletePackedScene; it starts with no objects and no
// searches until a scene is packed.
PackedScene* newPackedScene()
{
    return new PackedScene();
}

void deletePackedScene(PackedScene* packed)
{
    delete packed;
}
