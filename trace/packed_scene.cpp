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
    // -1 has every bit set, the form a lane mask takes, and 0 has none.
    rects.coversAll[position] = object.coversAll || kind == packedPlane ? -1 : 0;
}

void packPlane(PackedPlanes& planes, int at, const Plane& plane)
{
    // One array per axis keeps the same component of neighbouring planes side by side, so that one
    // load fills a whole vector.
    for (int axis = 0; axis < 3; axis++)
        planes.normal[axis][at] = component(plane.normal, axis);
    planes.planeConstant[at] = plane.planeConstant;
    planes.primaryNumerator[at] = plane.primaryNumerator;
}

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

void packBox(PackedBoxes& boxes, int at, const Box& box, const Vec3& eye)
{
    const Vec3 low = subtract(box.centre, box.halfSize);
    const Vec3 high = add(box.centre, box.halfSize);
    // Where the eye lies relative to the faces is the same for every primary ray of the frame, so
    // it is worked out once here, from the faces without tolerance.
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
        // Collects the largest absolute face coordinate over all three axes; the reach below needs
        // it, so it can only be worked out after the loop.
        largest = std::max({largest, std::fabs(l), std::fabs(h)});
        boxes.eyeBelow[axis][at] = onlyLane(fromEye.below[axis]);
        boxes.eyeAbove[axis][at] = onlyLane(fromEye.above[axis]);
        boxes.eyeNumerator[axis][at] = fromEye.numerator.axis[axis][0];
    }
    const Vec3 half = box.halfSize;
    // Half the box's diagonal, the radius of the sphere around its centre that just holds it,
    // widened for rounding and the face tolerance. Half sizes (1, 2, 2) give sqrt(9) = 3 before
    // the widening.
    boxes.reach[at] = std::sqrt(dot(half, half)) * (1.0f + reachPerUnit) + 10.0f * faceTolerance +
                      reachPerUnit * largest;
}

// Lanes past the last object of a kind are masked off, but their arithmetic still runs:
// zeros keep it from meeting whatever an earlier frame, or nothing, left there.
template <class T, size_t N>
void clearLanesFrom(T (&array)[N], int from)
{
    // A group's load may run past its last object: with five objects in four lanes the second
    // group reads entries 4 to 7, of which 5 to 7 are unused. Clearing stops at the array's end,
    // and a full array has nothing to clear.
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

void clearUnusedLanes(TraceScene& scene)
{
    const int planes = scene.packedCount[packedPlane];
    const int spheres = scene.packedCount[packedSphere];
    const int boxes = scene.packedCount[packedBox];
    for (int axis = 0; axis < 3; axis++) {
        clearLanesFrom(scene.planes.normal[axis], planes);
        clearLanesFrom(scene.spheres.centre[axis], spheres);
        clearLanesFrom(scene.spheres.eyeToCentre[axis], spheres);
        clearLanesFrom(scene.boxes.low[axis], boxes);
        clearLanesFrom(scene.boxes.high[axis], boxes);
        clearLanesFrom(scene.boxes.lowWithTolerance[axis], boxes);
        clearLanesFrom(scene.boxes.highWithTolerance[axis], boxes);
        clearLanesFrom(scene.boxes.centre[axis], boxes);
        clearLanesFrom(scene.boxes.inverseHalfSize[axis], boxes);
        clearLanesFrom(scene.boxes.eyeBelow[axis], boxes);
        clearLanesFrom(scene.boxes.eyeAbove[axis], boxes);
        clearLanesFrom(scene.boxes.eyeNumerator[axis], boxes);
    }
    clearLanesFrom(scene.boxes.reach, boxes);
    clearLanesFrom(scene.planes.planeConstant, planes);
    clearLanesFrom(scene.planes.primaryNumerator, planes);
    clearLanesFrom(scene.spheres.radiusSquared, spheres);
    clearLanesFrom(scene.spheres.inverseRadius, spheres);
    clearLanesFrom(scene.spheres.eyeDistanceSquared, spheres);
    // Rectangles and bounds are indexed by list position, so their unused part starts at the
    // object count; the arrays above are indexed within a kind and start at that kind's count.
    clearRects(scene.rects, scene.objectCount);
    clearBounds(scene.bounds, scene.objectCount);
}

int kindOf(const SceneObject& object)
{
    // The object's dynamic type must match exactly. A class derived from Plane, Sphere or Box
    // gives -1, since packing it as its base would bypass whatever operations it overrides.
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
        // A plane keeps these infinite bounds, as it has no finite extent.
        float low = -INFINITY;
        float high = INFINITY;
        if (kind == packedBox) {
            const Box& box = static_cast<const Box&>(object);
            const float c = component(box.centre, axis);
            const float h = component(box.halfSize, axis);
            // The slab test's own faces, in either order.
            const float l = std::min(c - h, c + h);
            // With centre 5 and half size -2, c - h is 7 and c + h is 3; the minimum and maximum
            // still give 3 and 7.
            const float u = std::max(c - h, c + h);
            // The slack grows with the coordinates because float rounding does: near 1000
            // neighbouring floats are about 0.00006 apart, already more than faceTolerance.
            const float slack = 10.0f * faceTolerance +
                                reachPerUnit * (1.0f + std::max(std::fabs(l), std::fabs(u)));
            low = l - slack;
            high = u + slack;
        } else if (kind == packedSphere) {
            const Sphere& sphere = static_cast<const Sphere&>(object);
            const Vec3& centre = sphere.centre;
            const float largest = std::max({std::fabs(centre.x), std::fabs(centre.y),
                                            std::fabs(centre.z)});
            // The same reach serves all three axes, so its slack follows the centre's largest
            // coordinate on any of them. The absolute radius keeps low below high even for a
            // negative one.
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

// The last branch takes every remaining kind for a box, so the kind must already have been checked
// against -1. The scene's eye must be set before a box is packed.
void packObject(TraceScene& scene, int kind, int at, const SceneObject& object)
{
    if (kind == packedPlane)
        packPlane(scene.planes, at, static_cast<const Plane&>(object));
    else if (kind == packedSphere)
        packSphere(scene.spheres, at, static_cast<const Sphere&>(object));
    else
        packBox(scene.boxes, at, static_cast<const Box&>(object), scene.eye);
}

}  // namespace

int widestPackedLanes()
{
    // The processor is asked once, on the first call; later calls return the stored answer.
    static const int lanes = __builtin_cpu_supports("avx2") ? 8 : 4;
    return lanes;
}

// The groups of lanes: each run of consecutive objects of one kind, cut into groups.
static void groupRuns(TraceScene& scene, const int kinds[])
{
    // Groups come out in list order, since runs are never merged across another kind. With four
    // lanes, a plane, five spheres and a plane give four groups: the plane, spheres 0 to 3, sphere
    // 4, and the second plane.
    scene.groupCount = 0;
    int packed[packedKinds] = {};
    for (int first = 0; first < scene.objectCount;) {
        const int kind = kinds[first];
        int end = first;
        while (end < scene.objectCount && kinds[end] == kind)
            end++;
        for (int k = first; k < end;) {
            // A group's lanes stay within one word of the shadow search's bits.
            const int held = std::min({end - k, scene.lanes, 64 - k % 64});
            // The second number indexes the kind's own arrays, the third the object list, and the
            // last has one bit per lane in use. In that example sphere 4 gets 4, 5 and 1, while
            // the full group before it gets 0, 1 and 15.
            scene.groups[scene.groupCount++] =
                TraceScene::Group{kind, packed[kind] + k - first, k, (1 << held) - 1};
            // With eight lanes, a group starting at position 62 of a longer run holds only two
            // objects, and the next starts at 64.
            k += held;
        }
        // A later run of the same kind continues in that kind's arrays where this one ended,
        // matching the order in which packSceneInLanes filled them.
        packed[kind] += end - first;
        first = end;
    }
}

bool packSceneInLanes(TraceScene& scene, const Scene& world, const Camera& view, int lanes)
{
    // Emptied before anything can fail, so that a refused scene does not keep the groups and
    // counts of the frame before.
    scene.groupCount = 0;
    scene.objectCount = 0;
    for (int& count : scene.packedCount)
        count = 0;
    scene.eye = view.eye;
    // Eight lanes are used only when asked for and supported by the processor; any other request
    // gets four. The table chosen next must agree with this width, because the groups are cut to
    // it.
    scene.lanes = lanes == 8 && widestPackedLanes() == 8 ? 8 : 4;
    scene.searches = scene.lanes == 8 ? &packedSearchesAvx2 : &packedSearchesSse2;
    int kinds[objectCapacity];
    // Every object is classified before the first is packed, so an unknown class is refused before
    // any array is written.
    for (uint32_t i = 0; i < world.objectCount; i++) {
        kinds[i] = kindOf(*world.objects[i]);
        if (kinds[i] < 0)
            return false;
    }
    for (uint32_t i = 0; i < world.objectCount; i++) {
        SceneObject& object = *world.objects[i];
        scene.objects[i] = &object;
        packRect(scene.rects, static_cast<int>(i), kinds[i], object);
        packBounds(scene.bounds, static_cast<int>(i), kinds[i], object);
        // The placement must take the count before packObject's argument raises it: the third
        // sphere gets place 2 and is written at index 2 of the sphere arrays.
        scene.placed[i] = TraceScene::Placement{kinds[i], scene.packedCount[kinds[i]]};
        packObject(scene, kinds[i], scene.packedCount[kinds[i]]++, object);
    }
    // groupRuns and clearUnusedLanes both read this count, so it has to be set before them.
    scene.objectCount = static_cast<int>(world.objectCount);
    groupRuns(scene, kinds);
    clearUnusedLanes(scene);
    return true;
}

bool packScene(TraceScene& packed, const Scene& world, const Camera& view)
{
    return packSceneInLanes(packed, world, view, widestPackedLanes());
}

TraceScene* newTraceScene()
{
    return new TraceScene();
}

void deleteTraceScene(TraceScene* scene)
{
    // Callers of the public header see TraceScene only as a declaration; the delete belongs here,
    // where the type is complete. Null is accepted and does nothing.
    delete scene;
}
