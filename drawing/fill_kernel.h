// fill_kernel.h -- the quad fill written once over a lane width: each instruction set's
// translation unit includes it with its own lanes (internal to drawing/)
//
// It does to each quad what Mesa's llvmpipe does when it draws the mesh, step by step and
// rounding for rounding, so that the picture is the same to the bit:
// - the vertex program: clip = position x matrix, a multiply and an add per axis; vertex
//   colours clamped to [0, 1] (OpenGL's vertex colour clamp);
// - the viewport: window = clip x scale + translation, fused where the processor has FMA;
// - a quad v0 v1 v2 v3 is two triangles (v0, v1, v3) and (v1, v2, v3), each clipped against
//   the view volume first if a vertex lies outside it (Sutherland-Hodgman, in draw's order);
// - set-up: vertices snapped to 1/256 pixel after taking off the half-pixel centre, turned
//   clockwise (with rows counted upwards: (v1 - v0) x (v2 - v0) negative) by swapping the
//   first two where they are not, edge functions in integers with the fill rule's bias,
//   colour planes (a0, da/dx, da/dy) from the unsnapped positions in floats;
// - a pixel (x, y) is covered where every edge function is positive at (x, y), and its colour
//   is a0 + x da/dx + y da/dy (fused where the processor has FMA), times 255, rounded to
//   nearest even and saturated to a byte.
// Everything here is in the rasteriser's rows, counted from the top where its buffer does.
//
// Each includer names, before including this file, its lane type: one of trace/lane_types.h
// (width; Floats, Ints, Masks; splat, select, toFloats) with what the fill adds to it:
//   laneIndices(); laneMultiples(v) (0, v, 2v, ...); add, subtract (Ints); multiply (Floats);
//   multiplyAdd(a, b, c); roundToInt(Floats); notNegative(Ints) (a mask); both(mask, mask);
//   inRange(Ints x, first, last) (a mask); anySet(mask);
//   packPixel(red, green, blue) (saturated bytes, alpha 255);
//   storePixels(uint32_t* row, int x, Ints pixels, mask, int width).
#pragma once

#include <xmmintrin.h>

#include <cstdint>

#include "fill.h"

namespace {

// The standard library's min, max and abs are templates of namespace std, which a unit
// compiled for another instruction set could hand the linker as its own copies; these stay
// in the unit.
template <class T>
inline T smaller(T a, T b)
{
    return b < a ? b : a;
}

template <class T>
inline T larger(T a, T b)
{
    return a < b ? b : a;
}

inline int64_t magnitude(int64_t a)
{
    return a < 0 ? -a : a;
}

// Subpixel precision of the rasteriser's snapped positions.
constexpr int subpixelBits = 8;
constexpr float subpixelScale = 256.0f;
// Edge values are clamped to this size before going into 32-bit lanes: beyond it the sign
// cannot change within the lanes of one step.
constexpr int64_t edgeClamp = int64_t(1) << 24;

using Vertex = FillVertex;

// A vertex with its clip-space position (z 0, w 1), for the clipper.
struct ClipVertex {
    Vertex at;
    float clipX, clipY;
};

// A triangle ready for the rows: its edge functions in whole pixels (the coverage rule: a
// pixel is covered where every base + y dcdy - x dcdx is not negative), its bounding box in
// the framebuffer, and its colour planes.
struct Triangle {
    int64_t base[3];
    int32_t dcdx[3], dcdy[3];
    int firstX, lastX, firstY, lastY;
    float a0[3], dadx[3], dady[3];
};

inline float multiplyAdd(bool fused, float a, float b, float c)
{
    return fused ? __builtin_fmaf(a, b, c) : a * b + c;
}

// Round to nearest even with the processor's conversion, as the rasteriser does: values
// beyond 32 bits (and NaN) give its "integer indefinite".
inline int32_t roundToNearest(float value)
{
    return _mm_cvtss_si32(_mm_set_ss(value));
}

inline float clampColour(float c)
{
    return smaller(larger(c, 0.0f), 1.0f);
}

// The window position of a clip-space point, as the viewport stage computes it.
inline void viewportOf(const FillTransform& t, ClipVertex& v)
{
    v.at.x = multiplyAdd(t.fused, v.clipX, t.scaleX, t.translateX);
    v.at.y = multiplyAdd(t.fused, v.clipY, t.scaleY, t.translateY);
}

inline unsigned outsidePlanes(float clipX, float clipY)
{
    unsigned planes = 0;
    if (clipX > 1.0f)
        planes |= 1;
    if (0.0f > clipX + 1.0f)
        planes |= 2;
    if (clipY > 1.0f)
        planes |= 4;
    if (0.0f > clipY + 1.0f)
        planes |= 8;
    return planes;
}

// The window row of a trace row, as the vertex and viewport stages place it.
inline float windowRowOf(const FillTransform& t, int32_t row)
{
    return multiplyAdd(t.fused, static_cast<float>(row) * t.rowScale + t.rowOffset, t.scaleY,
                       t.translateY);
}

inline ClipVertex vertexOf(const FillTransform& t, const Mesh& mesh, uint32_t index)
{
    ClipVertex v;
    const int32_t* position = &mesh.positions[positionComponents * index];
    // The zero terms of the matrix product (y times the column's 0, z, w's share of x) add
    // nothing, so each axis is one product and one sum.
    v.clipX = static_cast<float>(position[0]) * t.columnScale + t.columnOffset;
    v.clipY = static_cast<float>(position[1]) * t.rowScale + t.rowOffset;
    v.at.outside = outsidePlanes(v.clipX, v.clipY);
    viewportOf(t, v);
    const float* colour = &mesh.colours[colourComponents * index];
    for (int k = 0; k < 3; k++)
        v.at.colour[k] = clampColour(colour[k]);
    return v;
}

inline int32_t snapped(float coordinate)
{
    return roundToNearest((coordinate - 0.5f) * subpixelScale);
}

// A vertex's window position snapped to the rasteriser's subpixel grid.
struct SnappedPoint {
    int32_t x, y;
};

inline SnappedPoint snappedPoint(const Vertex& v)
{
    return SnappedPoint{snapped(v.x), snapped(v.y)};
}

// The colour planes of a triangle in the rasteriser's order, from the positions before
// snapping, evaluated at pixel centres.
inline void setUpColourPlanes(const Vertex& a, const Vertex& b, const Vertex& c, float a0[3],
                              float dadx[3], float dady[3])
{
    const float x0 = a.x - 0.5f;
    const float y0 = a.y - 0.5f;
    const float dx01 = a.x - b.x;
    const float dy01 = a.y - b.y;
    const float dx20 = c.x - a.x;
    const float dy20 = c.y - a.y;
    const float inverseArea = 1.0f / (dx01 * dy20 - dy01 * dx20);
    const float dx20Scaled = dx20 * inverseArea;
    const float dy20Scaled = dy20 * inverseArea;
    const float dx01Scaled = dx01 * inverseArea;
    const float dy01Scaled = dy01 * inverseArea;
    for (int k = 0; k < 3; k++) {
        const float da01 = a.colour[k] - b.colour[k];
        const float da20 = c.colour[k] - a.colour[k];
        dadx[k] = da01 * dy20Scaled - da20 * dy01Scaled;
        dady[k] = da20 * dx01Scaled - da01 * dx20Scaled;
        a0[k] = a.colour[k] - (dadx[k] * x0 + dady[k] * y0);
    }
}

// Orders and sets up a triangle from its vertices and their snapped positions. False when it
// covers no area.
inline bool setUpSnappedTriangle(const FillTransform& t, const Vertex& a, const Vertex& b,
                                 const Vertex& c, SnappedPoint sa, SnappedPoint sb,
                                 SnappedPoint sc, Triangle& tri)
{
    const Vertex* v[3] = {&a, &b, &c};
    int32_t x[3] = {sa.x, sb.x, sc.x};
    int32_t y[3] = {sa.y, sb.y, sc.y};
    const int64_t area = int64_t(x[0] - x[1]) * (y[2] - y[0]) - int64_t(x[2] - x[0]) * (y[0] - y[1]);
    if (area == 0)
        return false;
    if (area < 0) {
        const Vertex* firstVertex = v[0];
        v[0] = v[1];
        v[1] = firstVertex;
        const int32_t firstX = x[0];
        x[0] = x[1];
        x[1] = firstX;
        const int32_t firstY = y[0];
        y[0] = y[1];
        y[1] = firstY;
    }

    // Rows counted from the top turn the fill rule's bottom edge into a top edge.
    const int adjust = t.rowsFromTop ? 1 : 0;
    const int32_t lowX = smaller(smaller(x[0], x[1]), x[2]);
    const int32_t highX = larger(larger(x[0], x[1]), x[2]);
    const int32_t lowY = smaller(smaller(y[0], y[1]), y[2]);
    const int32_t highY = larger(larger(y[0], y[1]), y[2]);
    tri.firstX = larger(lowX >> subpixelBits, 0);
    tri.lastX = smaller((highX - 1) >> subpixelBits, t.width - 1);
    tri.firstY = larger((lowY + adjust) >> subpixelBits, 0);
    tri.lastY = smaller((highY - 1 + adjust) >> subpixelBits, t.height - 1);
    if (tri.firstX > tri.lastX || tri.firstY > tri.lastY)
        return false;

    for (int i = 0; i < 3; i++) {
        const int j = i == 2 ? 0 : i + 1;
        const int32_t dcdx = y[i] - y[j];
        const int32_t dcdy = x[i] - x[j];
        int64_t c = int64_t(dcdx) * x[i] - int64_t(dcdy) * y[i];
        // The fill rule: left edges, and horizontal edges on the chosen side, own their pixels.
        if (dcdx < 0 || (dcdx == 0 && (adjust == 0 ? dcdy >= 0 : dcdy < 0)))
            c++;
        // c - 256 (x dcdx - y dcdy) > 0 for whole pixels (x, y), as a test on whole numbers.
        tri.base[i] = (c - 1) >> subpixelBits;
        tri.dcdx[i] = dcdx;
        tri.dcdy[i] = dcdy;
    }

    setUpColourPlanes(*v[0], *v[1], *v[2], tri.a0, tri.dadx, tri.dady);
    return true;
}

// Snaps, orders and sets up a triangle. False when it covers no area.
inline bool setUpTriangle(const FillTransform& t, const Vertex& a, const Vertex& b,
                          const Vertex& c, Triangle& tri)
{
    return setUpSnappedTriangle(t, a, b, c, snappedPoint(a), snappedPoint(b), snappedPoint(c),
                                tri);
}

// An edge function over a step of lanes, rows and columns on from the bounding box's corner,
// from its exact value there; clamped where it is so large that its sign cannot change
// within the step.
template <class L>
typename L::Ints edgeLanes(const Triangle& tri, int i, int64_t atCorner, int rows, int columns,
                           typename L::Ints laneStep)
{
    int64_t at = atCorner + int64_t(tri.dcdy[i]) * rows - int64_t(tri.dcdx[i]) * columns;
    at = smaller(larger(at, -edgeClamp), edgeClamp);
    return L::subtract(L::splat(static_cast<int32_t>(at)), laneStep);
}

// The picture's rows by the rasteriser's row numbers, copied out of the work so that the
// stores into the picture need not read them again.
struct PictureRows {
    uint32_t* pixels;
    int width, height;
    bool turned;

    uint32_t* row(int py) const
    {
        const int imageRow = turned ? height - 1 - py : py;
        return pixels + static_cast<size_t>(imageRow) * static_cast<size_t>(width);
    }
};

inline PictureRows pictureRowsOf(const FillWork& work)
{
    const FillTransform& t = work.transform;
    return PictureRows{work.pixels, t.width, t.height, t.turnRows};
}

// The pixels of colour values (red, green, blue in [0, 1]): times 255, rounded to nearest
// even, saturated to bytes.
template <class L>
typename L::Ints pixelsOf(const typename L::Floats (&value)[3], typename L::Floats toByte)
{
    typename L::Ints channel[3];
    for (int k = 0; k < 3; k++)
        channel[k] = L::roundToInt(L::multiply(value[k], toByte));
    return L::packPixel(channel[0], channel[1], channel[2]);
}

// Each edge function of the triangle at the corner of its bounding box on row top, and its
// step from lane to lane; true where every edge function stays small over the box (nearly
// always), so that it can be stepped in 32-bit lanes from row to row.
template <class L>
bool setUpEdges(const Triangle& tri, int top, int bottom, int steps, int64_t (&edgeAtCorner)[3],
                typename L::Ints (&laneStep)[3])
{
    bool small = true;
    for (int i = 0; i < 3; i++) {
        edgeAtCorner[i] = tri.base[i] + int64_t(tri.dcdy[i]) * top - int64_t(tri.dcdx[i]) * tri.firstX;
        const int64_t reach = magnitude(edgeAtCorner[i]) +
                              magnitude(int64_t(tri.dcdx[i])) * (steps * L::width) +
                              magnitude(int64_t(tri.dcdy[i])) * (bottom - top + 1);
        small = small && reach < edgeClamp;
        laneStep[i] = L::laneMultiples(tri.dcdx[i]);
    }
    return small;
}

// The lanes inside the box where every edge function is not negative.
template <class L>
typename L::Masks coveredLanes(typename L::Masks inBox, const typename L::Ints (&edge)[3])
{
    return L::both(inBox, L::both(L::notNegative(edge[0]),
                                  L::both(L::notNegative(edge[1]), L::notNegative(edge[2]))));
}

// The rows of the triangle inside [firstRow, endRow), a step of lanes at a time. Where every
// edge function stays small over the bounding box (nearly always) it is stepped in 32-bit
// lanes from row to row; elsewhere each step starts from the exact 64-bit value, clamped to a
// size at which the sign cannot change within the step.
template <class L>
void rasteriseTriangle(const Triangle& tri, const FillWork& work, int firstRow, int endRow)
{
    using Ints = typename L::Ints;
    using Floats = typename L::Floats;
    const int top = larger(tri.firstY, firstRow);
    const int bottom = smaller(tri.lastY, endRow - 1);
    if (top > bottom)
        return;

    const int columns = tri.lastX - tri.firstX + 1;
    const int steps = (columns + L::width - 1) / L::width;
    int64_t edgeAtCorner[3];
    Ints laneStep[3];
    const bool small = setUpEdges<L>(tri, top, bottom, steps, edgeAtCorner, laneStep);
    const Ints indices = L::laneIndices();
    const Floats toByte = L::splat(255.0f);
    const Floats firstColumn = L::toFloats(L::add(L::splat(tri.firstX), indices));
    const PictureRows picture = pictureRowsOf(work);

    for (int step = 0; step < steps; step++) {
        const int x = tri.firstX + step * L::width;
        const auto inBox = L::inRange(L::add(L::splat(x), indices), tri.firstX, tri.lastX);
        // a0 + x da/dx for the step's columns: the same sum on every row.
        const Floats columnX = step == 0 ? firstColumn : L::toFloats(L::add(L::splat(x), indices));
        Floats alongRow[3];
        for (int k = 0; k < 3; k++)
            alongRow[k] = L::multiplyAdd(L::splat(tri.dadx[k]), columnX, L::splat(tri.a0[k]));
        const Ints rowStep[3] = {L::splat(tri.dcdy[0]), L::splat(tri.dcdy[1]), L::splat(tri.dcdy[2])};
        Ints edge[3];
        for (int i = 0; i < 3; i++)
            edge[i] = edgeLanes<L>(tri, i, edgeAtCorner[i], 0, x - tri.firstX, laneStep[i]);
        for (int py = top; py <= bottom; py++) {
            if (!small && py != top)
                for (int i = 0; i < 3; i++)
                    edge[i] = edgeLanes<L>(tri, i, edgeAtCorner[i], py - top, x - tri.firstX,
                                           laneStep[i]);
            const auto covered = coveredLanes<L>(inBox, edge);
            if (small)
                for (int i = 0; i < 3; i++)
                    edge[i] = L::add(edge[i], rowStep[i]);
            if (!L::anySet(covered))
                continue;
            const Floats rowY = L::splat(static_cast<float>(py));
            Floats value[3];
            for (int k = 0; k < 3; k++)
                value[k] = L::multiplyAdd(L::splat(tri.dady[k]), rowY, alongRow[k]);
            L::storePixels(picture.row(py), x, pixelsOf<L>(value, toByte), covered,
                           picture.width);
        }
    }
}

template <class L>
void fillTriangle(const FillWork& work, const Vertex& a, const Vertex& b, const Vertex& c,
                  int firstRow, int endRow)
{
    Triangle tri;
    if (setUpTriangle(work.transform, a, b, c, tri))
        rasteriseTriangle<L>(tri, work, firstRow, endRow);
}

// ---- Clipping, for triangles that reach beyond the view volume ----

// The signed distance of a vertex from a plane of the view volume, positive inside.
inline float planeDistance(const ClipVertex& v, int plane)
{
    switch (plane) {
    case 0:
        return 1.0f - v.clipX;
    case 1:
        return v.clipX + 1.0f;
    case 2:
        return 1.0f - v.clipY;
    default:
        return v.clipY + 1.0f;
    }
}

inline float interpolate(float t, float from, float to)
{
    return from + t * (to - from);
}

// The point at t from one vertex towards another, its window position worked out again as
// the clipper does (multiply and add apart).
inline ClipVertex pointBetween(const FillTransform& t, float along, const ClipVertex& from,
                               const ClipVertex& to)
{
    ClipVertex v;
    v.clipX = interpolate(along, from.clipX, to.clipX);
    v.clipY = interpolate(along, from.clipY, to.clipY);
    v.at.x = v.clipX * t.scaleX + t.translateX;
    v.at.y = v.clipY * t.scaleY + t.translateY;
    for (int k = 0; k < 3; k++)
        v.at.colour[k] = interpolate(along, from.at.colour[k], to.at.colour[k]);
    v.at.outside = 0;
    return v;
}

// The point where the edge from previous to current crosses the plane, at those signed
// distances from it: the clipper always measures from the vertex nearer the plane.
inline ClipVertex crossingPoint(const FillTransform& t, const ClipVertex& previous,
                                const ClipVertex& current, float previousDistance,
                                float distance)
{
    const float denominator = distance - previousDistance;
    const bool leaving = distance < 0.0f;
    if (leaving ? -distance < previousDistance : -previousDistance < distance)
        return leaving ? pointBetween(t, distance / denominator, current, previous)
                       : pointBetween(t, -previousDistance / denominator, previous, current);
    return leaving ? pointBetween(t, -previousDistance / denominator, previous, current)
                   : pointBetween(t, distance / denominator, current, previous);
}

// The polygon in[0 .. count) cut by one plane into out, Sutherland-Hodgman: the vertices
// inside, and a new one where an edge crosses the plane. in has room for one more vertex,
// the first again. Returns the count of out.
inline int clipAgainstPlane(const FillTransform& t, ClipVertex* in, int count, int plane,
                            ClipVertex* out)
{
    in[count] = in[0];
    int made = 0;
    float previousDistance = planeDistance(in[0], plane);
    for (int i = 1; i <= count; i++) {
        const ClipVertex& previous = in[i - 1];
        const ClipVertex& current = in[i];
        const float distance = planeDistance(current, plane);
        bool crosses;
        if (previousDistance >= 0.0f) {
            out[made++] = previous;
            crosses = distance < 0.0f;
        } else {
            crosses = !(distance < 0.0f);
        }
        if (crosses)
            out[made++] = crossingPoint(t, previous, current, previousDistance, distance);
        previousDistance = distance;
    }
    return made;
}

// The triangle cut down to the view volume, plane by plane, then drawn as a fan.
template <class L>
void clipAndFillTriangle(const FillWork& work, const ClipVertex& a, const ClipVertex& b,
                         const ClipVertex& c, int firstRow, int endRow)
{
    unsigned planes = a.at.outside | b.at.outside | c.at.outside;
    if (planes == 0) {
        fillTriangle<L>(work, a.at, b.at, c.at, firstRow, endRow);
        return;
    }
    if ((a.at.outside & b.at.outside & c.at.outside) != 0)
        return;
    constexpr int most = 3 + 4 + 1;
    ClipVertex first[most], second[most];
    ClipVertex* in = first;
    ClipVertex* out = second;
    in[0] = a;
    in[1] = b;
    in[2] = c;
    int count = 3;
    while (planes != 0 && count >= 3) {
        const int plane = __builtin_ctz(planes);
        planes &= planes - 1;
        count = clipAgainstPlane(work.transform, in, count, plane, out);
        ClipVertex* done = in;
        in = out;
        out = done;
    }
    for (int i = 2; i < count; i++)
        fillTriangle<L>(work, in[i - 1].at, in[i].at, in[0].at, firstRow, endRow);
}

// ---- A band ----

// A quad whose corners snap to the corners of an axis-parallel rectangle (every quad the
// sampler makes) is drawn in one walk over its rows. Each of its two triangles is ordered
// clockwise by the set-up (the first two vertices swapped where they are not), so the
// rectangle's sides are edges of known direction: the fill rule makes the pixels covered
// those whose centres lie inside, the left side and the side the rule favours included, and
// the diagonal v1-v3, shared by both triangles with opposite signs and the rule's bias on one
// side only, decides which triangle owns each. The same pixels and colours as two walks, one
// per triangle. False when the quad is no such rectangle.
// The pixels a rectangle of snapped corners covers inside [firstRow, endRow): centres
// strictly inside, or on the left side, or on the bottom side in the rasteriser's rows (the
// top one where its rows count from the top). Empty where first > last.
struct PixelBox {
    int firstColumn, lastColumn, top, bottom;
};

inline PixelBox coveredPixels(const FillTransform& t, SnappedPoint s0, SnappedPoint s1,
                              SnappedPoint s3, int firstRow, int endRow)
{
    const int adjust = t.rowsFromTop ? 1 : 0;
    const int32_t left = smaller(s0.x, s1.x);
    const int32_t right = larger(s0.x, s1.x);
    const int32_t low = smaller(s0.y, s3.y);
    const int32_t high = larger(s0.y, s3.y);
    PixelBox box;
    box.firstColumn = larger((left + 255) >> subpixelBits, 0);
    box.lastColumn = smaller((right - 1) >> subpixelBits, t.width - 1);
    box.top = larger(larger((low + 255 + adjust) >> subpixelBits, 0), firstRow);
    box.bottom = smaller(smaller((high - 1 + adjust) >> subpixelBits, t.height - 1), endRow - 1);
    return box;
}

// The rectangle's two triangles as the set-up orders them, each by its colour planes, and the
// diagonal they share as the first edge of a triangle (the only one used). The first
// triangle is v0 v1 v3, or v1 v0 v3 where that is not clockwise; its diagonal then runs from
// v1 to v3, or from v3 to v1. The second is v1 v2 v3, or v2 v1 v3.
struct RectangleHalves {
    float firstA0[3], firstDadx[3], firstDady[3];
    float secondA0[3], secondDadx[3], secondDady[3];
    Triangle diagonal;
};

inline void setUpHalves(const Vertex& v0, const Vertex& v1, const Vertex& v2, const Vertex& v3,
                        SnappedPoint s0, SnappedPoint s1, SnappedPoint s3, RectangleHalves& h)
{
    const bool swapped = (s0.x < s1.x) == (s3.y > s0.y);
    if (swapped) {
        setUpColourPlanes(v1, v0, v3, h.firstA0, h.firstDadx, h.firstDady);
        setUpColourPlanes(v2, v1, v3, h.secondA0, h.secondDadx, h.secondDady);
    } else {
        setUpColourPlanes(v0, v1, v3, h.firstA0, h.firstDadx, h.firstDady);
        setUpColourPlanes(v1, v2, v3, h.secondA0, h.secondDadx, h.secondDady);
    }
    const SnappedPoint from = swapped ? s3 : s1;
    const SnappedPoint to = swapped ? s1 : s3;
    Triangle& diagonal = h.diagonal;
    diagonal.dcdx[0] = from.y - to.y;
    diagonal.dcdy[0] = from.x - to.x;
    int64_t c = int64_t(diagonal.dcdx[0]) * from.x - int64_t(diagonal.dcdy[0]) * from.y;
    if (diagonal.dcdx[0] < 0)
        c++;
    diagonal.base[0] = (c - 1) >> subpixelBits;
}

// What every step of lanes over a rectangle uses, in lanes.
template <class L>
struct RectangleLanes {
    typename L::Ints indices, diagonalLaneStep, diagonalRowStep;
    typename L::Floats toByte, firstDady[3], secondDady[3];
};

template <class L>
RectangleLanes<L> rectangleLanes(const RectangleHalves& h)
{
    RectangleLanes<L> lanes;
    lanes.indices = L::laneIndices();
    lanes.toByte = L::splat(255.0f);
    lanes.diagonalLaneStep = L::laneMultiples(h.diagonal.dcdx[0]);
    lanes.diagonalRowStep = L::splat(h.diagonal.dcdy[0]);
    for (int k = 0; k < 3; k++) {
        lanes.firstDady[k] = L::splat(h.firstDady[k]);
        lanes.secondDady[k] = L::splat(h.secondDady[k]);
    }
    return lanes;
}

// The rows top to bottom of one step of lanes from column x: each pixel takes its colour from
// the triangle the diagonal gives it. The diagonal is small over a quad's box; it is stepped
// row by row in 32 bits only where that cannot overflow.
template <class L>
void fillRectangleStep(const FillWork& work, const PixelBox& box, const RectangleHalves& h,
                       const RectangleLanes<L>& lanes, int x)
{
    using Ints = typename L::Ints;
    using Floats = typename L::Floats;
    const Triangle& diagonal = h.diagonal;
    const PictureRows picture = pictureRowsOf(work);
    const Ints columns = L::add(L::splat(x), lanes.indices);
    const auto inside = L::inRange(columns, box.firstColumn, box.lastColumn);
    const Floats columnX = L::toFloats(columns);
    Floats firstAlong[3], secondAlong[3];
    for (int k = 0; k < 3; k++) {
        firstAlong[k] = L::multiplyAdd(L::splat(h.firstDadx[k]), columnX, L::splat(h.firstA0[k]));
        secondAlong[k] =
            L::multiplyAdd(L::splat(h.secondDadx[k]), columnX, L::splat(h.secondA0[k]));
    }
    const int top = box.top;
    const int bottom = box.bottom;
    const int64_t diagonalAt = diagonal.base[0] + int64_t(diagonal.dcdy[0]) * top -
                               int64_t(diagonal.dcdx[0]) * x;
    const bool small = magnitude(diagonalAt) + magnitude(int64_t(diagonal.dcdx[0])) * L::width +
                           magnitude(int64_t(diagonal.dcdy[0])) * (bottom - top + 1) <
                       edgeClamp;
    Ints diagonalEdge = edgeLanes<L>(diagonal, 0, diagonalAt, 0, 0, lanes.diagonalLaneStep);
    for (int py = top; py <= bottom; py++) {
        if (!small && py != top)
            diagonalEdge =
                edgeLanes<L>(diagonal, 0, diagonalAt, py - top, 0, lanes.diagonalLaneStep);
        const auto ownedByFirst = L::notNegative(diagonalEdge);
        if (small)
            diagonalEdge = L::add(diagonalEdge, lanes.diagonalRowStep);
        const Floats rowY = L::splat(static_cast<float>(py));
        Floats value[3];
        for (int k = 0; k < 3; k++) {
            const Floats a = L::multiplyAdd(lanes.firstDady[k], rowY, firstAlong[k]);
            const Floats b = L::multiplyAdd(lanes.secondDady[k], rowY, secondAlong[k]);
            value[k] = L::select(ownedByFirst, a, b);
        }
        L::storePixels(picture.row(py), x, pixelsOf<L>(value, lanes.toByte), inside,
                       picture.width);
    }
}

template <class L>
bool fillRectangleQuad(const FillWork& work, const Vertex& v0, const Vertex& v1,
                       const Vertex& v2, const Vertex& v3, int firstRow, int endRow)
{
    const SnappedPoint s0 = snappedPoint(v0);
    const SnappedPoint s1 = snappedPoint(v1);
    const SnappedPoint s3 = snappedPoint(v3);
    if (snapped(v3.x) != s0.x || snapped(v2.x) != s1.x || s1.y != s0.y || snapped(v2.y) != s3.y)
        return false;
    if (s0.x == s1.x || s0.y == s3.y)
        return true;  // no area: neither triangle covers a pixel
    const PixelBox box = coveredPixels(work.transform, s0, s1, s3, firstRow, endRow);
    if (box.firstColumn > box.lastColumn || box.top > box.bottom)
        return true;
    RectangleHalves halves;
    setUpHalves(v0, v1, v2, v3, s0, s1, s3, halves);
    const RectangleLanes<L> lanes = rectangleLanes<L>(halves);
    for (int x = box.firstColumn; x <= box.lastColumn; x += L::width)
        fillRectangleStep<L>(work, box, halves, lanes, x);
    return true;
}

// The quad's corners come from the vertices worked out once per frame; a quad that reaches
// beyond the view volume has them worked out again with their clip-space positions.
template <class L>
void fillQuad(const FillWork& work, int quad, int firstRow, int endRow)
{
    const uint32_t* corners = &work.mesh->quadIndices[cornersPerQuad * quad];
    const Vertex& v0 = work.vertices[corners[0]];
    const Vertex& v1 = work.vertices[corners[1]];
    const Vertex& v2 = work.vertices[corners[2]];
    const Vertex& v3 = work.vertices[corners[3]];
    if ((v0.outside | v1.outside | v2.outside | v3.outside) != 0) {
        const FillTransform& t = work.transform;
        const ClipVertex c0 = vertexOf(t, *work.mesh, corners[0]);
        const ClipVertex c1 = vertexOf(t, *work.mesh, corners[1]);
        const ClipVertex c2 = vertexOf(t, *work.mesh, corners[2]);
        const ClipVertex c3 = vertexOf(t, *work.mesh, corners[3]);
        clipAndFillTriangle<L>(work, c0, c1, c3, firstRow, endRow);
        clipAndFillTriangle<L>(work, c1, c2, c3, firstRow, endRow);
        return;
    }
    if (fillRectangleQuad<L>(work, v0, v1, v2, v3, firstRow, endRow))
        return;
    fillTriangle<L>(work, v0, v1, v3, firstRow, endRow);
    fillTriangle<L>(work, v1, v2, v3, firstRow, endRow);
}

inline void workOutVertices(const FillTransform& t, const Mesh& mesh, FillVertex* vertices,
                            int first, int end)
{
    for (int i = first; i < end; i++)
        vertices[i] = vertexOf(t, mesh, static_cast<uint32_t>(i)).at;
}

inline uint32_t quadRowsOf(const FillTransform& t, const Mesh& mesh, int quad)
{
    // The window's rows follow the trace rows, upwards or downwards: the quad's extreme trace
    // rows give its extreme window rows.
    const uint32_t* corners = &mesh.quadIndices[cornersPerQuad * quad];
    int32_t lowRow = INT32_MAX;
    int32_t highRow = INT32_MIN;
    for (int k = 0; k < cornersPerQuad; k++) {
        const int32_t row = mesh.positions[positionComponents * corners[k] + 1];
        lowRow = smaller(lowRow, row);
        highRow = larger(highRow, row);
    }
    const int32_t atLow = snapped(windowRowOf(t, lowRow));
    const int32_t atHigh = snapped(windowRowOf(t, highRow));
    const int32_t low = smaller(atLow, atHigh);
    const int32_t high = larger(atLow, atHigh);
    // A row more on each side: points the clipper makes on an edge may round past its ends.
    const int adjust = t.rowsFromTop ? 1 : 0;
    const int first = larger(((low + adjust) >> subpixelBits) - 1, 0);
    const int last = smaller(((high - 1 + adjust) >> subpixelBits) + 1, t.height - 1);
    if (first > last)
        return emptyQuadRows;
    return static_cast<uint32_t>(first) | static_cast<uint32_t>(last) << 16;
}

inline void workOutQuadRows(const FillTransform& t, const Mesh& mesh, uint32_t* rows, int first,
                            int end)
{
    for (int quad = first; quad < end; quad++)
        rows[quad] = quadRowsOf(t, mesh, quad);
}

template <class L>
void fillBand(const FillWork& work, int firstRow, int endRow)
{
    const FillTransform& t = work.transform;
    for (int py = firstRow; py < endRow; py++) {
        const int imageRow = t.turnRows ? t.height - 1 - py : py;
        uint32_t* row = work.pixels + static_cast<size_t>(imageRow) * static_cast<size_t>(t.width);
        for (int x = 0; x < t.width; x++)
            row[x] = work.background;
    }
    const int quads = work.mesh->quadIndexCount / cornersPerQuad;
    const uint32_t first = static_cast<uint32_t>(firstRow);
    const uint32_t last = static_cast<uint32_t>(endRow - 1);
    for (int quad = 0; quad < quads; quad++) {
        const uint32_t rows = work.quadRows[quad];
        if ((rows & 0xFFFFu) > last || (rows >> 16) < first)
            continue;
        fillQuad<L>(work, quad, firstRow, endRow);
    }
}

}  // namespace
