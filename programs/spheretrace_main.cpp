// spheretrace_main.cpp -- spheretrace: the sphere scene on the engine, and what its --help says
// of it
#include "scenes/spheres/sphere_scene.h"
#include "shell/shell.h"

// Starts the sphere scene by giving programMain its hooks together with the program's name and
// help text. The line breaks in the help are the \n written in the literals, so rewording a line
// means wrapping it again by hand.
static const ProgramIdentity identity = {
    "spheretrace",
    "Ray traces an animated scene in real time in a 640 x 480 window: a ground\n"
    "plane, a pedestal of boxes, a half-reflective sphere on it and three spheres\n"
    "in generated colours that orbit it, lit by two coloured lights with hard\n"
    "shadows, highlights and one mirror bounce, seen from a camera that circles the\n"
    "scene. Rays are cast on a coarse grid of pixels and, wherever neighbouring\n"
    "rays saw different objects, faces or shadows, more finely down to single\n"
    "pixels; the rest is drawn as smooth-shaded quads by OpenGL. The window's title\n"
    "shows the frame rate and the rays cast; a picture of the keys lies over the\n"
    "bottom right.\n",
};

// The arguments go on unread, and programMain's result is the exit status.
int main(int argc, char** argv)
{
    return programMain(identity, spheres::sceneHooks, argc, argv);
}
