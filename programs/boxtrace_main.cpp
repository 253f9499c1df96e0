// boxtrace_main.cpp -- boxtrace: the box scene on the engine, and what its --help says of it
#include "scenes/boxes/box_scene.h"
#include "shell/shell.h"

// Passes a name, a help text and the box scene's hooks to programMain, which does the rest. The
// help's literals join into one string, so each line carries its own newline.
static const ProgramIdentity identity = {
    "boxtrace",
    "Ray traces an animated scene in real time in a 640 x 480 window: a ground\n"
    "plane and eight pulsating, half-reflective boxes, lit by two coloured lights\n"
    "with hard shadows, highlights and one mirror bounce, seen from a camera that\n"
    "circles the scene. Rays are cast on a coarse grid of pixels and, wherever\n"
    "neighbouring rays saw different objects, faces or shadows, more finely down to\n"
    "single pixels; the rest is drawn as smooth-shaded quads by OpenGL. The\n"
    "window's title shows the frame rate and the rays cast; a picture of the keys\n"
    "lies over the bottom right.\n",
};

int main(int argc, char** argv)
{
    // What programMain returns becomes the exit status of the process.
    return programMain(identity, boxes::sceneHooks, argc, argv);
}
