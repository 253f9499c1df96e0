// mapping.cpp -- the display mapping as OpenGL applies it, and the choice of drawing path
#include <GL/gl.h>

#include <cstring>
#include <initializer_list>

#include "drawing/drawing.h"

// The image path's fill composes the same matrix from the same numbers (fillTransformFor):
// a change here must be made there too.
void applyMappingToOpenGL(const DisplayMapping& mapping)
{
    glViewport(0, 0, mapping.windowWidth, mapping.windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Trace pixel (x, y) lands at 2 (x + h) / traceWidth - 1, 2 (y + h) / traceHeight - 1:
    // the trace area fills the client area, shifted by h, half a grid step.
    glScalef(2.0f, 2.0f, 2.0f);
    glTranslatef(-0.5f, -0.5f, 0.0f);
    glScalef(1.0f / static_cast<float>(mapping.traceWidth),
             1.0f / static_cast<float>(mapping.traceHeight), 1.0f);
    const float shift = static_cast<float>(mapping.shift);
    glTranslatef(shift, shift, 0.0f);
}

bool parseDrawingPath(const char* text, DrawingPath& path)
{
    if (text == nullptr)
        return false;
    if (std::strcmp(text, "mesh") == 0) {
        path = meshPath;
        return true;
    }
    if (std::strcmp(text, "image") == 0) {
        path = imagePath;
        return true;
    }
    return false;
}

const char* drawingPathName(DrawingPath path)
{
    return path == imagePath ? "image" : "mesh";
}

// The fill rounds colours to eight bits a channel, as the rasteriser stores them in such a
// buffer; a buffer of other depths gets the mesh.
static bool eightBitChannels()
{
    GLint red = 0;
    GLint green = 0;
    GLint blue = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    return red == 8 && green == 8 && blue == 8;
}

DrawingPath automaticDrawingPath()
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr || !eightBitChannels())
        return meshPath;
    for (const char* software : {"llvmpipe", "softpipe", "swrast"})
        if (std::strstr(renderer, software) != nullptr)
            return imagePath;
    return meshPath;
}
