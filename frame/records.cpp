// records.cpp -- the process's two records of frame control: the renderer and the window state
#include "frame/frame.h"

Renderer renderer;
WindowState windowState;
