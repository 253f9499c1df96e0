// tool_start.h -- how rtshot and rtbench start: their standard descriptors, their command line,
// --help and --version, and the signals
#pragma once

#include <string>
#include <vector>

constexpr int toolExitOk = 0;
constexpr int toolExitFailure = 2;  // a refused request, or one that failed

// "TOOL: problem" on standard error; returns toolExitFailure.
int reportToolFailure(const char* tool, const std::string& problem);

// What a tool's parser reads its arguments into, and what the tool says to --help.
template <typename Request>
struct ToolCommandLine {
    const char* tool;  // the tool's file name, "rtshot"
    bool (*parse)(const std::vector<std::string>& arguments, Request& request,
                  std::string& error);
    std::string (*helpText)();
};

// The steps that come before the parse, and those after it: closed standard descriptors
// opened on /dev/null, and then either --help or --version answered, or the signals handed to
// the clean-up of temporary files. False with exitStatus when the tool is to end there.
bool openToolDescriptors(const char* tool, int& exitStatus);
bool answerOrWatchSignals(const char* tool, bool help, bool version, std::string (*helpText)(),
                          int& exitStatus);

// A tool's start, before its work: no closed standard descriptor is left for an output file to
// take (or the tool's own messages would be written into it), the arguments are read into the
// request, --help and --version are answered on standard output, and from then on SIGINT,
// SIGTERM and SIGHUP end the tool without leaving a temporary file (the offscreen OpenGL's
// threads, started later, keep them blocked). True when the tool is to do its work; false
// when it is to end with exitStatus.
template <typename Request>
bool startTool(const ToolCommandLine<Request>& commandLine, int argc, char** argv,
               Request& request, int& exitStatus)
{
    if (!openToolDescriptors(commandLine.tool, exitStatus))
        return false;
    std::string error;
    if (!commandLine.parse(std::vector<std::string>(argv + 1, argv + argc), request, error)) {
        exitStatus = reportToolFailure(commandLine.tool, error);
        return false;
    }
    return answerOrWatchSignals(commandLine.tool, request.help, request.version,
                                commandLine.helpText, exitStatus);
}
