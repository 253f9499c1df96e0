// run_tool.h -- a program of the build run as a child process, without any display: started
// in a folder of the test's choosing, with its standard streams where the test wants them,
// waited for with a deadline (a hang is killed and reported, never waited for), and its exit
// status, signal, output and peak memory collected
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct ToolRun {
    int exitStatus = -1;      // -1 when the program did not exit normally
    int signal = 0;           // the signal that ended it, or 0
    bool timedOut = false;    // still running at the deadline, then killed
    long peakResidentKb = 0;  // the largest resident size it reached
    std::string out;          // standard output, unless it went elsewhere
    std::string err;          // standard error, likewise
};

// Where a started program's standard streams go, and what its environment gains. Standard
// output goes to stdoutDescriptor when one is given, else to stdoutPath when one is given
// (opened for writing, never created), else to a capture file; standard error to
// stderrDescriptor or a capture file. DISPLAY and WAYLAND_DISPLAY are always removed.
// closedDescriptor (0, 1 or 2) is closed when the program starts; what it would have
// captured stays empty. leadingEntries come first in the environment, as they are, in any
// form: /proc/PID/environ then begins with them, each ended by a zero byte.
struct ToolLaunch {
    std::string stdoutPath;
    int stdoutDescriptor = -1;
    int stderrDescriptor = -1;
    int closedDescriptor = -1;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> leadingEntries;
};

struct ToolProcess {
    pid_t pid = -1;
    std::string captureFolder;  // outside the test's folder, so that it sees only its files
};

ToolProcess startTool(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const ToolLaunch& launch = {});

// Waits for the program until deadlineSeconds have passed, then kills it.
ToolRun finishTool(ToolProcess& process, int deadlineSeconds = 120);

// Runs program with arguments in folder, the given variables set in its environment, and
// collects what it printed; finished as finishTool does, with its deadline.
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& folder,
                const std::vector<std::pair<std::string, std::string>>& environment = {});
