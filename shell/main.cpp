// main.cpp -- the entry of each program; everything else is in rtcore and the program's scene,
// whose hooks it hands to the engine with the shell's services
#include <cstdio>

#include "quit_signals.h"
#include "shell/shell.h"
#include "shell_internal.h"

int main(int argc, char** argv)
{
    // Before anything opens a file: a closed standard descriptor must not become a file's.
    if (!openClosedStandardDescriptors()) {
        std::fprintf(stderr, "Vexlar: %s\n", standardDescriptorsFailure);
        return exitOpenFailed;
    }
    // Before anything needs a display: --help and --version answer anywhere.
    ProgramOptions options;
    int exitStatus = 0;
    if (!readProgramOptions(programIdentity, argc, argv, options, exitStatus))
        return exitStatus;
    // Then, before SDL and the OpenGL driver start their threads.
    startQuitSignalWatch();
    return runProgram(FrameHooks{programScene, shellServices}, options);
}
