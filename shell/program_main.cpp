// program_main.cpp -- what each program's main does: the command line, the quit watch, then
// the engine with the program's scene and the shell's services
#include <cstdio>

#include "messages/messages.h"
#include "quit_signals.h"
#include "shell/shell.h"
#include "shell_internal.h"

int programMain(const ProgramIdentity& identity, const SceneHooks& scene, int argc, char** argv)
{
    // Before anything opens a file: a closed standard descriptor must not become a file's.
    if (!openClosedStandardDescriptors()) {
        std::fprintf(stderr, "%s\n",
                     messageWith(Message::programFault,
                                 {messageText(Message::standardDescriptorsClosed)})
                         .c_str());
        return exitOpenFailed;
    }
    // Before anything needs a display: --help and --version answer anywhere.
    ProgramOptions options;
    int exitStatus = 0;
    if (!readProgramOptions(identity, argc, argv, options, exitStatus))
        return exitStatus;
    // Then, before SDL and the OpenGL driver start their threads.
    startQuitSignalWatch();
    return runProgram(FrameHooks{scene, shellServices}, options);
}
