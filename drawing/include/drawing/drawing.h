// drawing.h -- what the drawing offers: the display mapping that places trace pixels on the
// window, the frame's picture by either of two paths (the mesh handed to OpenGL, or an image
// filled on the sampling threads from the same quads and shown as one texture), and the
// debug overlays
#pragma once

#include <cstddef>
#include <cstdint>

#include "sampling/sampling.h"

// ---- The display mapping ----

// How trace pixels land on the client area: traceWidth x traceHeight trace pixels fill
// windowWidth x windowHeight window pixels, column 0 at the left and row 0 at the bottom,
// everything moved by shift trace pixels (half the grid step) towards larger columns and rows.
struct DisplayMapping {
    int traceWidth = 1;
    int traceHeight = 1;
    int shift = 0;
    int windowWidth = 0;
    int windowHeight = 1;
};

// Sets the viewport and the matrices of the mapping. Needs a current rendering context.
void applyMappingToOpenGL(const DisplayMapping& mapping);

// ---- The two paths ----

enum DrawingPath {
    meshPath,   // the quads to OpenGL in one indexed call, smooth-shaded by the renderer
    imagePath,  // the quads filled on the CPU into an image, uploaded and drawn as one quad
};

// A path as the user names it ("mesh" or "image"); false for anything else.
bool parseDrawingPath(const char* text, DrawingPath& path);
const char* drawingPathName(DrawingPath path);
// What it takes is said to the user by Message::drawingPathRule.

// The path for the current rendering context when nobody asks for one: the image where
// OpenGL draws in software (llvmpipe, softpipe, swrast) into eight bits a channel, where the
// sampling threads fill pixels for less than the rasteriser spends on each quad; the mesh
// elsewhere.
DrawingPath automaticDrawingPath();

// The whole mesh in one indexed call, straight from its arrays, then the sample points if
// asked. Expects smooth shading and no depth test, texturing or blending.
void drawMesh(const Mesh& mesh, bool showSamplePoints);
// Outlines every object's screenRect in trace pixels, if asked.
void drawObjectRects(const Scene& scene, bool showObjectRects);

// ---- The image path ----

struct FillVertex;

// The window's picture as the sampling threads fill it, one 32-bit pixel (blue, green, red,
// alpha from the lowest byte up) per window pixel, rows from the bottom as OpenGL takes
// them (or from the top, where topRowFirst says), and the texture it is shown with. Sized with the window; nothing is allocated per
// frame.
// The textures a context takes for the picture: blue-first 32-bit texels, clamped at the
// edges (OpenGL 1.2, or EXT_bgra, EXT_packed_pixels and an edge-clamp extension), of any
// sides (OpenGL 2.0, or ARB_texture_non_power_of_two) or only of sides that are powers of
// two, which the picture then fills from a corner.
enum ImageTexture {
    noImageTexture,     // the mesh draws
    anySidesTexture,
    powerOfTwoTexture,
};

struct FrameImage {
    uint32_t* pixels = nullptr;
    uint32_t* quadRows = nullptr;      // by quad: the rasteriser rows it may touch, for the bands
    FillVertex* vertices = nullptr;    // by vertex: where the rasteriser puts it, its colour
    int width = 0;
    int height = 0;
    size_t pixelCapacity = 0;
    int quadCapacity = 0;
    int vertexCapacity = 0;
    unsigned texture = 0;     // OpenGL texture name, 0 while none is held
    int textureWidth = 0;     // the size its storage was made for
    int textureHeight = 0;
    bool rowsFromTop = false; // the rasteriser counts rows from the top (a window's buffer)
    int maxTextureSize = 0;   // the context's GL_MAX_TEXTURE_SIZE: the widest texture it
                              // takes (0 until beginImageContext has asked)
    ImageTexture textureKind = anySidesTexture;  // what the context takes (likewise)
    bool topRowFirst = false; // rows kept from the top, as the window's buffer keeps them,
                              // where the context blits: showing the picture is then a copy
    unsigned blitSource = 0;  // framebuffer object reading the texture, 0 while none is held
};

// The image's pixels for a window of width x height and room for meshes of up to
// quadCapacity quads and vertexCapacity vertices: kept when they suffice, made anew when not,
// and made anew smaller when they are more than twice the window's and more than a large
// desktop's. False when memory could not be had, the context takes no texture for it, or the
// window is wider or taller than a texture of the context can be; the image then holds
// nothing and the frame should be drawn as a mesh.
bool sizeFrameImage(FrameImage& image, int width, int height, int quadCapacity,
                    int vertexCapacity);
void releaseFrameImage(FrameImage& image);

// Called once a new rendering context is current: notes how its rasteriser counts rows and
// which textures it takes, and forgets the texture of the last context, which went with it.
void beginImageContext(FrameImage& image);

// Fills the image on every sampling thread, as OpenGL would draw the mesh over a cleared
// background of that colour (red, green, blue in [0, 1], alpha 0) under the mapping: the same
// window mapping, the same split of each quad into triangles, the same pixels covered and
// the same colours, to the bit, for this system's Mesa llvmpipe. The sample points (yellow)
// over the quads if asked. False, with nothing filled, when the image is not sized for the
// mapping's window or too small for the mesh: the frame is then drawn as a mesh.
bool fillFrameImage(FrameImage& image, const Mesh& mesh, const DisplayMapping& mapping,
                    const float background[3], bool showSamplePoints);
// Hands the filled image to OpenGL (one texture update). False when OpenGL refused it: the
// frame should then be drawn as a mesh.
bool uploadFrameImage(FrameImage& image);
// Draws the uploaded image over the whole window: a blit from its framebuffer object where
// its rows are kept from the top, otherwise one textured quad; the same pixels either way.
// Leaves the mapping's matrices, the drawing state and the framebuffer bindings as they were.
void drawFrameImage(const FrameImage& image);
