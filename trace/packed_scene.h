// packed_scene.h -- the layout of the frame's packed scene and its packing (internal to
// trace/: other folders see PackedScene only as a name)
#pragma once

#include <cstdint>

#include "trace/objects.h"
#include "trace/tracing.h"

struct PackedSearches;

// The scene's objects side by side, a kind at a time, with what the frame's view makes
// of them, so that the tracer tests several at once (four with SSE2, eight with AVX2).
constexpr int packedLanesMost = 8;
// Room for every object, and for a full group of lanes read from the last one on.
constexpr int packedRoom = static_cast<int>(objectCapacity) + packedLanesMost;

// A frame's screen rectangles, by list position: coversAll is -1 where set, and for planes.
struct PackedRects {
    alignas(32) int32_t minColumn[packedRoom];
    alignas(32) int32_t maxColumn[packedRoom];
    alignas(32) int32_t minRow[packedRoom];
    alignas(32) int32_t maxRow[packedRoom];
    alignas(32) int32_t coversAll[packedRoom];
};

struct PackedPlanes {
    alignas(32) float normal[3][packedRoom];
    alignas(32) float planeConstant[packedRoom];
    alignas(32) float primaryNumerator[packedRoom];
};

struct PackedSpheres {
    alignas(32) float centre[3][packedRoom];
    alignas(32) float radiusSquared[packedRoom];
    alignas(32) float inverseRadius[packedRoom];
    alignas(32) float eyeToCentre[3][packedRoom];
    alignas(32) float eyeDistanceSquared[packedRoom];
};

struct PackedBoxes {
    alignas(32) float low[3][packedRoom];   // centre - halfSize, as the slab test forms it
    alignas(32) float high[3][packedRoom];  // centre + halfSize
    alignas(32) float lowWithTolerance[3][packedRoom];   // low - faceTolerance
    alignas(32) float highWithTolerance[3][packedRoom];  // high + faceTolerance
    alignas(32) float centre[3][packedRoom];
    alignas(32) float inverseHalfSize[3][packedRoom];
    // How far from the centre a point the slab test hits can lie: the half diagonal, the
    // face tolerance and room for rounding, many times over.
    alignas(32) float reach[packedRoom];
    // From the eye, per axis (boxSides): the face a primary ray may enter (all bits set where
    // the eye lies below the slab, or above it) and the numerator of its distance, face - eye.
    alignas(32) int32_t eyeBelow[3][packedRoom];
    alignas(32) int32_t eyeAbove[3][packedRoom];
    alignas(32) float eyeNumerator[3][packedRoom];
};

// The rounding of the slab test grows with the size of the coordinates it meets: what the
// box reach bound allows for it per unit.
constexpr float reachPerUnit = 1e-5f;
// The sphere test's rounding, of a chord's half length from a difference of two squares,
// grows faster: what the bounds of shadow rays allow for it per unit of the coordinates.
constexpr float sphereSlackPerUnit = 0.01f;

// Where a point the shape's test reports as hit can lie, by list position, per axis: a box's
// faces widened by the face tolerance and the rounding of its test, a sphere's cube widened
// by the rounding of its test (before what the rays' own coordinates add), a plane anywhere.
// Shadow rays whose segments all lie beyond these bounds on some axis cannot be blocked by
// the object.
struct PackedBounds {
    alignas(32) float low[3][packedRoom];
    alignas(32) float high[3][packedRoom];
    // What the segments' own coordinates add, per unit of them: reachPerUnit for a box,
    // sphereSlackPerUnit for a sphere.
    alignas(32) float slackPerUnit[packedRoom];
};

enum PackedKind { packedPlane, packedSphere, packedBox, packedKinds };

struct PackedScene {
    // Consecutive objects of one kind in list order, tested in the lanes of one vector.
    struct Group {
        int kind;
        int at;     // its first lane's index in the kind's arrays
        int first;  // its first lane's position in the scene's objects
        int held;   // the lanes that hold its objects, as bits
    };
    Group groups[objectCapacity];
    int groupCount = 0;
    // Each object's kind and index in its kind's arrays, by list position.
    struct Placement {
        int kind;
        int at;
    };
    Placement placed[objectCapacity];
    SceneObject* objects[objectCapacity];
    int objectCount = 0;
    int packedCount[packedKinds] = {};
    Vec3 eye = {0.0f, 0.0f, 0.0f};
    int lanes = 4;  // objects tested at once: 4 (SSE2) or 8 (AVX2)
    const PackedSearches* searches = nullptr;  // the searches compiled for that lane width
    PackedRects rects;
    PackedPlanes planes;
    PackedSpheres spheres;
    PackedBoxes boxes;
    PackedBounds bounds;
};

// The most objects this processor tests at once: 8 with AVX2, else 4.
int widestPackedLanes();

// packScene for lanes objects at a time: 4, or 8 where widestPackedLanes allows it (else 4).
bool packSceneInLanes(PackedScene& packed, const Scene& scene, const Camera& view, int lanes);
