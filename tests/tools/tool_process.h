// tool_process.h -- a tool of the build run as a child process for the reliability tests:
// started in a folder of the test's choosing, with standard output where the test wants it,
// waited for with a deadline (a hang is killed and reported, never waited for), and its
// status, signal, output and peak memory collected
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ToolResult {
    int status = -1;          // exit status, or -1 when it did not exit normally
    int signal = 0;           // the signal that ended it, or 0
    bool timedOut = false;    // still running at the deadline, then killed
    long peakResidentKb = 0;  // the largest resident size it reached
    std::string out;          // standard output, unless it went elsewhere
    std::string err;
};

struct ToolProcess {
    pid_t pid = -1;
    std::string captureFolder;  // outside the test's folder, so that it sees only its files
};

// Starts program with arguments in folder. Standard output goes to stdoutDescriptor when one
// is given, else to stdoutPath when one is given (opened for writing, never created), else to
// a capture file.
ToolProcess startTool(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& stdoutPath = "",
                      int stdoutDescriptor = -1);

// Waits for the tool until deadlineSeconds have passed, then kills it.
ToolResult finishTool(ToolProcess& process, int deadlineSeconds = 120);

inline ToolResult runToolIn(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& folder, const std::string& stdoutPath = "")
{
    ToolProcess process = startTool(program, arguments, folder, stdoutPath);
    return finishTool(process);
}

// Lines of the text.
size_t lineCount(const std::string& text);
// Lines of the text but for rtbench's progress lines, which come before any message of a
// failure that shows only once frames were measured.
size_t messageLineCount(const std::string& text);
