// main.cpp -- the entry of each program; everything else is in rtcore and the program's scene
#include "shell/quit_signals.h"
#include "shell/shell.h"

int main()
{
    // First of all, before SDL and the OpenGL driver start their threads.
    startQuitSignalWatch();
    return runProgram();
}
