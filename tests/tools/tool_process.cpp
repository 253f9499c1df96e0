// tool_process.cpp -- a tool of the build run as a child process for the reliability tests
#include "tests/tools/tool_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Starts a program and collects its result in two separate steps, so a test can act while the
// program runs. startTool forks the child and returns its pid and capture folder in a ToolProcess;
// finishTool polls that pid, kills the child at the deadline, reads the captured streams and
// removes the folder. The two counting functions work on the collected text.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

ToolProcess startTool(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& stdoutPath,
                      int stdoutDescriptor)
{
    ToolProcess process;
    std::string pattern = (std::filesystem::temp_directory_path() / "tool-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no capture folder could be made");
    process.captureFolder = pattern;
    std::string outPath = stdoutPath.empty() ? pattern + "/out" : stdoutPath;
    std::string errPath = pattern + "/err";

    // The argument list is built before the fork because allocating memory in the child could
    // block on a lock that another thread held at that moment.
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    process.pid = fork();
    if (process.pid < 0)
        throw std::runtime_error("fork failed");
    if (process.pid == 0) {
        // Only calls that are safe between fork and exec: the test may run threads.
        int outFlags = stdoutPath.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY;
        // Without O_CREAT a stdoutPath that does not exist makes the open fail, and the child
        // exits with 127. Opening comes before chdir, so a relative stdoutPath is taken from the
        // caller's directory, not from folder.
        int out = stdoutDescriptor >= 0 ? stdoutDescriptor : open(outPath.c_str(), outFlags, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return process;
}

ToolResult finishTool(ToolProcess& process, int deadlineSeconds)
{
    ToolResult result;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int status = 0;
    rusage usage{};
    for (;;) {
        // WNOHANG makes wait4 return 0 while the child still runs, which leads to the deadline
        // check and a 2 ms sleep.
        pid_t done = wait4(process.pid, &status, WNOHANG, &usage);
        if (done == process.pid)
            break;
        if (done < 0 && errno != EINTR)
            return result;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Whole seconds are compared: with a start at 10.9 and a deadline of 120, the kill comes
        // once the clock reads 130. timedOut keeps it from being sent twice, and the loop goes on
        // until the killed child is reaped.
        if (!result.timedOut && now.tv_sec - start.tv_sec >= deadlineSeconds) {
            result.timedOut = true;
            kill(process.pid, SIGKILL);
        }
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    // A child killed at the deadline keeps status -1 and gets signal 9. One that exited just
    // before the kill still reports its own status, with timedOut set.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.peakResidentKb = usage.ru_maxrss;
    // When standard output went elsewhere there is no such file, and readText gives an empty
    // string.
    result.out = readText(process.captureFolder + "/out");
    result.err = readText(process.captureFolder + "/err");
    std::error_code ignored;
    std::filesystem::remove_all(process.captureFolder, ignored);
    process.pid = -1;
    return result;
}

size_t lineCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

size_t messageLineCount(const std::string& text)
{
    size_t count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The prefix is exactly 22 characters long. A last line without a line end counts here,
        // unlike in lineCount: "failed" gives 1 here and 0 there.
        if (text.compare(start, 22, "rtbench: configuration") != 0)
            count++;
        start = end + 1;
    }
    return count;
}
