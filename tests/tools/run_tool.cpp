// run_tool.cpp -- runs a program of the build as a child process, without any display
#include "tests/tools/run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Runs a program to its end in a child process and returns its exit status and both output streams
// as strings. runTool forks, points the child's descriptors at files in a ScratchFolder, blocks
// until the child ends and reads the files before the folder's destructor deletes them. linesOf
// then cuts such text into lines for callers.
static std::string readWholeFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingDirectory,
                const std::vector<std::pair<std::string, std::string>>& environment)
{
    // The output goes to files beside the run, so that a chatty child cannot block on a pipe.
    ScratchFolder capture;
    std::string outPath = capture.path + "/out";
    std::string errPath = capture.path + "/err";

    // argv holds bare pointers into the strings of argvText, so argvText must be complete before
    // the loop and stay unchanged until execv.
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(workingDirectory.c_str()) != 0)
            _exit(127);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const auto& variable : environment)
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit runs no destructors, so the child's copy of capture
        // cannot delete the folder that the parent still has to read.
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ToolRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readWholeFile(outPath);
    run.err = readWholeFile(errPath);
    return run;
}

std::vector<std::string> linesOf(const std::string& text)
{
    // A final line end adds no extra entry: "a\nb" and "a\nb\n" both give two lines, and an empty
    // text gives none.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the six X characters in place, so pattern holds the real name only after
    // the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "rtshot-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no scratch folder could be made");
    path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
