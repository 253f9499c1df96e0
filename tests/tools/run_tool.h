// run_tool.h -- runs a program of the build as a child process, without any display, and
// collects its exit status and output
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ToolRun {
    int exitStatus = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with arguments in the folder workingDirectory, DISPLAY and WAYLAND_DISPLAY
// removed from its environment and the given variables set.
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingDirectory,
                const std::vector<std::pair<std::string, std::string>>& environment = {});

// Lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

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
