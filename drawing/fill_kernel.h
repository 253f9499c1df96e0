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
// - set-up: vertices snapped to 1/256 pixel after taking off the half-pixel centre, turned to
//   counter-clockwise by swapping the first two, edge functions in integers with the fill
//   rule's bias, colour planes (a0, da/dx, da/dy) from the unsnapped positions in floats;
// - a pixel (x, y) is covered where every edge function is positive at (x, y), and its colour
//   is a0 + x da/dx + y da/dy (fused where the processor has FMA), times 255, rounded to
//   nearest even and saturated to a byte.
// Everything here is in the rasteriser's rows, counted from the top where its buffer does.
//
// Each includer defines, before including this file, a struct Lanes with:
//   lanes; types Ints and Floats; splat(int32_t), splat(float); laneIndices();
//   toFloat(Ints); multiplyAdd(a, b, c); roundToInt(Floats); notNegative(Ints) (a mask);
//   both(mask, mask); inRange(Ints x, first, last) (a mask); anySet(mask);
//   packPixel(red, green, blue) (saturated bytes, alpha 255);
//   storePixels(uint32_t* row, int x, Ints pixels, mask, int width).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "drawing/fill.h"

namespace {

// Subpixel precision of the rasteriser's snapped positions.
constexpr int subpixelBits = 8;
constexpr float subpixelScale = 256.0f;
// Edge values are clamped to this size before going into 32-bit lanes: beyond it the sign
// cannot change within the lanes of one step.
constexpr int64_t edgeClamp = int64_t(1) << 24;

struct Vertex {
    float x, y;          // window position in the rasteriser's rows
    float clipX, clipY;  // clip-space position (z 0, w 1)
    float colour[3];     // clamped to [0, 1]
    unsigned outside;    // view-volume planes it lies beyond: 1 x > w, 2 x < -w, 4 y > w, 8 y < -w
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
    return fused ? std::fma(a, b, c) : a * b + c;
}

// Round to nearest even, as the processor's conversion does; values beyond 32 bits (and
// NaN) give its "integer indefinite", which saturates to 0 as in the rasteriser.
inline int32_t roundToNearest(float value)
{
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(value));
}

inline float clampColour(float c)
{
    return std::min(std::max(c, 0.0f), 1.0f);
}

// The window position of a clip-space point, as the viewport stage computes it.
inline void viewportOf(const FillTransform& t, Vertex& v)
{
    v.x = multiplyAdd(t.fused, v.clipX, t.scaleX, t.translateX);
    v.y = multiplyAdd(t.fused, v.clipY, t.scaleY, t.translateY);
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

inline Vertex vertexOf(const FillTransform& t, const Mesh& mesh, uint32_t index)
{
    Vertex v;
    const int32_t* position = &mesh.positions[positionComponents * index];
    // The zero terms of the matrix product (y times the column's 0, z, w's share of x) add
    // nothing, so each axis is one product and one sum.
    v.clipX = static_cast<float>(position[0]) * t.columnScale + t.columnOffset;
    v.clipY = static_cast<float>(position[1]) * t.rowScale + t.rowOffset;
    v.outside = outsidePlanes(v.clipX, v.clipY);
    viewportOf(t, v);
    const float* colour = &mesh.colours[colourComponents * index];
    for (int k = 0; k < 3; k++)
        v.colour[k] = clampColour(colour[k]);
    return v;
}

inline int32_t snapped(float coordinate)
{
    return roundToNearest((coordinate - 0.5f) * subpixelScale);
}

// Snaps, orders and sets up a triangle. False when it covers no area.
inline bool setUpTriangle(const FillTransform& t, const Vertex& a, const Vertex& b,
                          const Vertex& c, Triangle& tri)
{
    const Vertex* v[3] = {&a, &b, &c};
    int32_t x[3], y[3];
    for (int i = 0; i < 3; i++) {
        x[i] = snapped(v[i]->x);
        y[i] = snapped(v[i]->y);
    }
    const int64_t area = int64_t(x[0] - x[1]) * (y[2] - y[0]) - int64_t(x[2] - x[0]) * (y[0] - y[1]);
    if (area == 0)
        return false;
    if (area < 0) {
        std::swap(v[0], v[1]);
        std::swap(x[0], x[1]);
        std::swap(y[0], y[1]);
    }

    // Rows counted from the top turn the fill rule's bottom edge into a top edge.
    const int adjust = t.rowsFromTop ? 1 : 0;
    tri.firstX = std::max(std::min({x[0], x[1], x[2]}) >> subpixelBits, 0);
    tri.lastX = std::min((std::max({x[0], x[1], x[2]}) - 1) >> subpixelBits, t.width - 1);
    tri.firstY = std::max((std::min({y[0], y[1], y[2]}) + adjust) >> subpixelBits, 0);
    tri.lastY = std::min((std::max({y[0], y[1], y[2]}) - 1 + adjust) >> subpixelBits, t.height - 1);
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

    // The colour planes from the positions before snapping, evaluated at pixel centres.
    const float x0 = v[0]->x - 0.5f;
    const float y0 = v[0]->y - 0.5f;
    const float dx01 = v[0]->x - v[1]->x;
    const float dy01 = v[0]->y - v[1]->y;
    const float dx20 = v[2]->x - v[0]->x;
    const float dy20 = v[2]->y - v[0]->y;
    const float inverseArea = 1.0f / (dx01 * dy20 - dy01 * dx20);
    const float dx20Scaled = dx20 * inverseArea;
    const float dy20Scaled = dy20 * inverseArea;
    const float dx01Scaled = dx01 * inverseArea;
    const float dy01Scaled = dy01 * inverseArea;
    for (int k = 0; k < 3; k++) {
        const float da01 = v[0]->colour[k] - v[1]->colour[k];
        const float da20 = v[2]->colour[k] - v[0]->colour[k];
        tri.dadx[k] = da01 * dy20Scaled - da20 * dy01Scaled;
        tri.dady[k] = da20 * dx01Scaled - da01 * dx20Scaled;
        tri.a0[k] = v[0]->colour[k] - (tri.dadx[k] * x0 + tri.dady[k] * y0);
    }
    return true;
}

// The rows of the triangle inside [firstRow, endRow), a step of lanes at a time.
template <class L>
void rasteriseTriangle(const Triangle& tri, const FillWork& work, int firstRow, int endRow)
{
    using Ints = typename L::Ints;
    using Floats = typename L::Floats;
    const FillTransform& t = work.transform;
    const int top = std::max(tri.firstY, firstRow);
    const int bottom = std::min(tri.lastY, endRow - 1);
    if (top > bottom)
        return;

    // Each lane's share of an edge function's step along the row.
    Ints laneStep[3];
    for (int i = 0; i < 3; i++) {
        alignas(32) int32_t steps[L::lanes];
        for (int k = 0; k < L::lanes; k++)
            steps[k] = k * tri.dcdx[i];
        laneStep[i] = L::load(steps);
    }
    Floats a0[3], dadx[3], dady[3];
    for (int k = 0; k < 3; k++) {
        a0[k] = L::splat(tri.a0[k]);
        dadx[k] = L::splat(tri.dadx[k]);
        dady[k] = L::splat(tri.dady[k]);
    }
    const Ints indices = L::laneIndices();

    for (int py = top; py <= bottom; py++) {
        const int imageRow = t.rowsFromTop ? t.height - 1 - py : py;
        uint32_t* row = work.pixels + static_cast<size_t>(imageRow) * static_cast<size_t>(t.width);
        int64_t edgeAtStart[3];
        for (int i = 0; i < 3; i++)
            edgeAtStart[i] = tri.base[i] + int64_t(tri.dcdy[i]) * py - int64_t(tri.dcdx[i]) * tri.firstX;
        const Floats rowY = L::splat(static_cast<float>(py));
        for (int x = tri.firstX; x <= tri.lastX; x += L::lanes) {
            const int64_t offset = x - tri.firstX;
            auto covered = L::inRange(L::add(L::splat(x), indices), tri.firstX, tri.lastX);
            for (int i = 0; i < 3; i++) {
                int64_t edge = edgeAtStart[i] - int64_t(tri.dcdx[i]) * offset;
                edge = std::min(std::max(edge, -edgeClamp), edgeClamp);
                const Ints lanesEdge = L::subtract(L::splat(static_cast<int32_t>(edge)), laneStep[i]);
                covered = L::both(covered, L::notNegative(lanesEdge));
            }
            if (!L::anySet(covered))
                continue;
            const Floats columnX = L::toFloat(L::add(L::splat(x), indices));
            Ints channel[3];
            for (int k = 0; k < 3; k++) {
                const Floats value =
                    L::multiplyAdd(dady[k], rowY, L::multiplyAdd(dadx[k], columnX, a0[k]));
                channel[k] = L::roundToInt(L::multiply(value, L::splat(255.0f)));
            }
            L::storePixels(row, x, L::packPixel(channel[0], channel[1], channel[2]), covered,
                           t.width);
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
inline float planeDistance(const Vertex& v, int plane)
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
inline Vertex pointBetween(const FillTransform& t, float along, const Vertex& from,
                           const Vertex& to)
{
    Vertex v;
    v.clipX = interpolate(along, from.clipX, to.clipX);
    v.clipY = interpolate(along, from.clipY, to.clipY);
    v.x = v.clipX * t.scaleX + t.translateX;
    v.y = v.clipY * t.scaleY + t.translateY;
    for (int k = 0; k < 3; k++)
        v.colour[k] = interpolate(along, from.colour[k], to.colour[k]);
    v.outside = 0;
    return v;
}

// The triangle cut down to the view volume, plane by plane, then drawn as a fan.
template <class L>
void clipAndFillTriangle(const FillWork& work, const Vertex& a, const Vertex& b,
                         const Vertex& c, int firstRow, int endRow)
{
    unsigned planes = a.outside | b.outside | c.outside;
    if (planes == 0) {
        fillTriangle<L>(work, a, b, c, firstRow, endRow);
        return;
    }
    if ((a.outside & b.outside & c.outside) != 0)
        return;
    const FillTransform& t = work.transform;
    constexpr int most = 3 + 4 + 1;
    Vertex first[most], second[most];
    Vertex* in = first;
    Vertex* out = second;
    in[0] = a;
    in[1] = b;
    in[2] = c;
    int count = 3;
    while (planes != 0 && count >= 3) {
        const int plane = __builtin_ctz(planes);
        planes &= planes - 1;
        in[count] = in[0];
        int made = 0;
        float previousDistance = planeDistance(in[0], plane);
        for (int i = 1; i <= count; i++) {
            const Vertex& previous = in[i - 1];
            const Vertex& current = in[i];
            const float distance = planeDistance(current, plane);
            bool crosses;
            if (previousDistance >= 0.0f) {
                out[made++] = previous;
                crosses = distance < 0.0f;
            } else {
                crosses = !(distance < 0.0f);
            }
            if (crosses) {
                // The clipper always measures from the vertex nearer the plane.
                const float denominator = distance - previousDistance;
                const bool leaving = distance < 0.0f;
                if (leaving ? -distance < previousDistance : -previousDistance < distance) {
                    out[made++] = leaving
                                      ? pointBetween(t, distance / denominator, current, previous)
                                      : pointBetween(t, -previousDistance / denominator, previous,
                                                     current);
                } else {
                    out[made++] = leaving
                                      ? pointBetween(t, -previousDistance / denominator, previous,
                                                     current)
                                      : pointBetween(t, distance / denominator, current, previous);
                }
            }
            previousDistance = distance;
        }
        std::swap(in, out);
        count = made;
    }
    for (int i = 2; i < count; i++)
        fillTriangle<L>(work, in[i - 1], in[i], in[0], firstRow, endRow);
}

// ---- A band ----

template <class L>
void fillQuad(const FillWork& work, int quad, int firstRow, int endRow)
{
    const uint32_t* corners = &work.mesh->quadIndices[cornersPerQuad * quad];
    const FillTransform& t = work.transform;
    const Vertex v0 = vertexOf(t, *work.mesh, corners[0]);
    const Vertex v1 = vertexOf(t, *work.mesh, corners[1]);
    const Vertex v2 = vertexOf(t, *work.mesh, corners[2]);
    const Vertex v3 = vertexOf(t, *work.mesh, corners[3]);
    if ((v0.outside | v1.outside | v2.outside | v3.outside) != 0) {
        clipAndFillTriangle<L>(work, v0, v1, v3, firstRow, endRow);
        clipAndFillTriangle<L>(work, v1, v2, v3, firstRow, endRow);
        return;
    }
    fillTriangle<L>(work, v0, v1, v3, firstRow, endRow);
    fillTriangle<L>(work, v1, v2, v3, firstRow, endRow);
}

template <class L>
void fillBand(const FillWork& work, int firstRow, int endRow)
{
    const FillTransform& t = work.transform;
    for (int py = firstRow; py < endRow; py++) {
        const int imageRow = t.rowsFromTop ? t.height - 1 - py : py;
        std::fill_n(work.pixels + static_cast<size_t>(imageRow) * static_cast<size_t>(t.width),
                    t.width, work.background);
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
