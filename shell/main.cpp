// main.cpp -- the entry of each program; everything else is in rtcore and the program's scene
#include "shell/quit_signals.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    // Before anything needs a display: --help and --version answer anywhere.
    ProgramOptions options;
    int exitStatus = 0;
    if (!readProgramOptions(programIdentity, argc, argv, options, exitStatus))
        return exitStatus;
    // Then, before SDL and the OpenGL driver start their threads.
    startQuitSignalWatch();
    return runProgram(options);
}
