// fill.h -- what the image path's files share: the mapping in the rasteriser's own numbers,
// and the fill of one band of rows, compiled once per instruction set (internal to drawing/)
#pragma once

#include <cstdint>

#include "drawing/drawing.h"

// A vertex's way from trace pixel to the rasteriser's window position, in the numbers and
// roundings OpenGL (Mesa's llvmpipe) uses: the modelview matrix's entries as its matrix code
// composes them, then the viewport's scale and translation, the rows flipped where its
// buffer counts them from the top.
struct FillTransform {
    float columnScale, columnOffset;  // clip x = column * columnScale + columnOffset
    float rowScale, rowOffset;        // clip y = row * rowScale + rowOffset
    float scaleX, translateX;         // window x = clip x * scaleX + translateX
    float scaleY, translateY;
    int width, height;                // the framebuffer
    bool rowsFromTop;
    bool turnRows;                    // the picture keeps its rows in the other order
    bool fused;                       // the viewport and the colours use fused multiply-adds
};

FillTransform fillTransformFor(const DisplayMapping& mapping, bool rowsFromTop, bool fused);

// A mesh vertex as the rasteriser has it, worked out once per frame.
struct FillVertex {
    float x, y;        // window position in the rasteriser's rows
    float colour[3];   // clamped to [0, 1]
    uint32_t outside;  // view-volume planes it lies beyond: 1 x > w, 2 x < -w, 4 y > w, 8 y < -w
};

// What a band of rows needs: the mesh with its vertices worked out, the picture, and each
// quad's rows (from workOutQuadRows).
struct FillWork {
    const Mesh* mesh;
    FillTransform transform;
    const FillVertex* vertices;
    uint32_t* pixels;
    const uint32_t* quadRows;
    uint32_t background;  // a packed pixel
};



// A quad's rasteriser rows (those its bounding box covers) packed first | last << 16, or
// emptyQuadRows when it covers none inside the framebuffer.
constexpr uint32_t emptyQuadRows = 0xFFFFu;

// The fill's steps, compiled once per instruction set with the same results from each: one
// lane at a time (any processor, and the reference), four with SSE2 (multiply and add apart,
// as llvmpipe computes where the processor has no FMA), eight with AVX2 and FMA.
struct FillKernels {
    // The mesh's vertices first to end - 1 as the rasteriser has them.
    void (*workOutVertices)(const FillTransform& transform, const Mesh& mesh,
                            FillVertex* vertices, int first, int end);
    // The rows of quads first to end - 1.
    void (*workOutQuadRows)(const FillTransform& transform, const Mesh& mesh, uint32_t* rows,
                            int first, int end);
    // Clears rasteriser rows firstRow to endRow - 1 and fills every quad that touches them;
    // the rows outside are neither read nor written.
    void (*fillBand)(const FillWork& work, int firstRow, int endRow);
};

extern const FillKernels oneLaneFill;
extern const FillKernels sse2Fill;
extern const FillKernels avx2Fill;

// The sample point at each corner of the quads first to end - 1, yellow, as OpenGL draws
// points of size 1. Pixels are written as atomics, since neighbouring quads share corners.
void plotSamplePoints(const FillWork& work, int firstQuad, int endQuad);

// The fill this processor runs: eight lanes with AVX2 and FMA, one lane where there is FMA
// without AVX2, four with SSE2 alone; each as llvmpipe rounds on that processor.
const FillKernels& fillKernelsForProcessor();
bool processorFusesMultiplyAdd();
