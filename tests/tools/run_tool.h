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

// The bytes of a file, or nothing when it cannot be read.
std::string fileContents(const std::string& path);

// Lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// Line ends in the text.
size_t lineCount(const std::string& text);
// Lines of the text but for rtbench's progress lines, which come before any message of a
// failure that shows only once frames were measured.
size_t messageLineCount(const std::string& text);

// A fresh empty folder under the system's temporary folder, removed by the destructor.
struct ScratchFolder {
    std::string path;
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;
};

// Copies the source tree's help picture to data/keys.bmp in folder, where the tools read it,
// so that only what a test changes can go wrong.
void copyHelpPictureInto(const std::string& folder, const std::string& sourceRoot);

// Leaves a socket file at path (bound, then closed): a file that no tool can read or write.
// False when it could not be made, or path is too long for a socket's address.
bool makeSocketFile(const std::string& path);
