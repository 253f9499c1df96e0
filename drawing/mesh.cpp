// mesh.cpp -- the mesh path: a frame's quads handed to OpenGL, and the two debug overlays
#include <GL/gl.h>

#include "drawing/drawing.h"

// The whole mesh in one indexed call, straight from its arrays; OpenGL's smooth shading
// fills each quad from its corner colours.
void drawMesh(const Mesh& mesh, bool showSamplePoints)
{
    if (mesh.quadIndexCount == 0)
        return;
    glVertexPointer(positionComponents, GL_INT, 0, mesh.positions);
    glColorPointer(colourComponents, GL_FLOAT, 0, mesh.colours);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawElements(GL_QUADS, mesh.quadIndexCount, GL_UNSIGNED_INT, mesh.quadIndices);
    glDisableClientState(GL_COLOR_ARRAY);
    if (showSamplePoints) {
        // Every vertex is a corner of some quad, so the quad indices reach every Sample.
        glPointSize(1.0f);
        glColor3ub(255, 255, 0);
        glDrawElements(GL_POINTS, mesh.quadIndexCount, GL_UNSIGNED_INT, mesh.quadIndices);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Every object is outlined, culling or not. The plane never computes a rectangle and keeps
// the one it was created with, a single point at trace pixel (0, 0).
void drawObjectRects(const Scene& scene, bool showObjectRects)
{
    if (!showObjectRects)
        return;
    glColor3ub(255, 255, 255);
    for (uint32_t i = 0; i < scene.objectCount; i++) {
        const ScreenRect& r = scene.objects[i]->screenRect;
        glBegin(GL_LINE_STRIP);
        glVertex2d(r.minColumn, r.minRow);
        glVertex2d(r.maxColumn, r.minRow);
        glVertex2d(r.maxColumn, r.maxRow);
        glVertex2d(r.minColumn, r.maxRow);
        glVertex2d(r.minColumn, r.minRow);
        glEnd();
    }
}
