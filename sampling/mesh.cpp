// mesh.cpp -- hands the frame's mesh to OpenGL and draws the two debug overlays
#include <GL/gl.h>

#include "frame/settings.h"
#include "sampling/sampling.h"

// The whole mesh in one indexed call, straight from the store's arrays; OpenGL's smooth
// shading fills each quad from its corner colours.
void drawMesh()
{
    if (vertexPositions == nullptr)
        return;
    glVertexPointer(positionComponents, GL_INT, 0, vertexPositions);
    glColorPointer(colourComponents, GL_FLOAT, 0, vertexColours);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawElements(GL_QUADS, quadIndexCount, GL_UNSIGNED_INT, quadIndices);
    glDisableClientState(GL_COLOR_ARRAY);
    if (showSamplePoints) {
        // Every vertex is a corner of some quad, so the quad indices reach every Sample.
        glPointSize(1.0f);
        glColor3ub(255, 255, 0);
        glDrawElements(GL_POINTS, quadIndexCount, GL_UNSIGNED_INT, quadIndices);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Every object is outlined, culling or not. The plane never computes a rectangle and keeps
// the one it was created with, a single point at trace pixel (0, 0).
void drawObjectRects()
{
    if (!showObjectRects)
        return;
    glColor3ub(255, 255, 255);
    for (uint32_t i = 0; i < objectCount; i++) {
        const ScreenRect& r = objectList[i]->screenRect;
        glBegin(GL_LINE_STRIP);
        glVertex2d(r.minColumn, r.minRow);
        glVertex2d(r.maxColumn, r.minRow);
        glVertex2d(r.maxColumn, r.maxRow);
        glVertex2d(r.minColumn, r.maxRow);
        glVertex2d(r.minColumn, r.minRow);
        glEnd();
    }
}
