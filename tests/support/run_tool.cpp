// run_tool.cpp -- a program of the build run as a child process, without any display
#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/support/test_files.h"

// Runs a program in a child process and gathers its result through files in a temporary capture
// folder. startTool prepares arguments, environment and paths, then forks, redirects the streams
// and executes the program. finishTool polls for the end, kills the child at the deadline, reads
// the captures and removes the folder. A started process therefore needs one finishTool call,
// which reaps it and cleans up; runTool does both in turn.
extern char** environ;

namespace {

// What the child's execve takes, made before the fork: between fork and exec only calls that
// are safe in a child of a threaded test may be made, and allocation is not one of them.
struct ExecArguments {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // These point into the strings above, which must stay unchanged once the pointers are taken.
    // Moving the vectors keeps the pointers valid; a copy would still point at the original's
    // strings.
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// Whether an environment entry ("NAME=value") goes: a display, or a variable the launch sets.
bool dropped(const char* entry, const ToolLaunch& launch)
{
    // The '=' check keeps DISPLAY from matching an entry such as DISPLAYS=1. It runs only after
    // the whole name has matched, so the index stays within the entry or on its ending zero.
    auto named = [entry](const std::string& name) {
        return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
    };
    if (named("DISPLAY") || named("WAYLAND_DISPLAY"))
        return true;
    for (const auto& variable : launch.environment)
        if (named(variable.first))
            return true;
    return false;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    // execve finds the end of both arrays by this null pointer.
    pointers.push_back(nullptr);
    return pointers;
}

ExecArguments execArguments(const std::string& program, const std::vector<std::string>& arguments,
                            const ToolLaunch& launch)
{
    ExecArguments exec;
    // By convention the first argument is the program itself.
    exec.arguments.push_back(program);
    exec.arguments.insert(exec.arguments.end(), arguments.begin(), arguments.end());
    exec.environment = launch.leadingEntries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!dropped(*entry, launch))
            exec.environment.push_back(*entry);
    // Inherited entries of these names were dropped above, so the new value does not compete with
    // an older one.
    for (const auto& variable : launch.environment)
        exec.environment.push_back(variable.first + "=" + variable.second);
    exec.argv = pointersTo(exec.arguments);
    exec.envp = pointersTo(exec.environment);
    return exec;
}

}  // namespace

ToolProcess startTool(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const ToolLaunch& launch)
{
    ToolProcess process;
    std::string pattern = (std::filesystem::temp_directory_path() / "tool-run-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so pattern is the folder's real path from here
    // on.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no capture folder could be made");
    process.captureFolder = pattern;
    const std::string outPath = launch.stdoutPath.empty() ? pattern + "/out" : launch.stdoutPath;
    const std::string errPath = pattern + "/err";
    ExecArguments exec = execArguments(program, arguments, launch);

    process.pid = fork();
    if (process.pid < 0)
        throw std::runtime_error("fork failed");
    if (process.pid == 0) {
        int outFlags = launch.stdoutPath.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY;
        // The files are opened before chdir, so a relative stdoutPath refers to the test's own
        // current folder, not to the child's.
        int out = launch.stdoutDescriptor >= 0 ? launch.stdoutDescriptor
                                                : open(outPath.c_str(), outFlags, 0600);
        int err = launch.stderrDescriptor >= 0
                      ? launch.stderrDescriptor
                      : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and stream buffers copied from the parent. A failed set-up
        // shows as exit status 127, as does a failed execve.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(127);
        // Comes after dup2, which would otherwise open descriptor 1 or 2 again.
        if (launch.closedDescriptor >= 0)
            close(launch.closedDescriptor);
        // Returns only on failure. A relative program path is looked up from folder, since chdir
        // has already happened.
        execve(program.c_str(), exec.argv.data(), exec.envp.data());
        _exit(127);
    }
    return process;
}

ToolRun finishTool(ToolProcess& process, int deadlineSeconds)
{
    ToolRun result;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int status = 0;
    rusage usage{};
    for (;;) {
        // WNOHANG returns 0 while the child runs, which leaves room for the deadline check. wait4
        // also fills in the resource usage of this child alone.
        pid_t done = wait4(process.pid, &status, WNOHANG, &usage);
        if (done == process.pid)
            break;
        if (done < 0 && errno != EINTR)
            return result;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // timedOut lets the kill happen once. The loop then goes on until the killed child has
        // been reaped.
        if (!result.timedOut && now.tv_sec - start.tv_sec >= deadlineSeconds) {
            result.timedOut = true;
            kill(process.pid, SIGKILL);
        }
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    // Exactly one of the two cases holds for an ended child. After the deadline kill, signal is
    // SIGKILL and exitStatus stays -1.
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.peakResidentKb = usage.ru_maxrss;
    // A stream sent elsewhere has no capture file, and readText turns that into an empty string.
    result.out = readText(process.captureFolder + "/out");
    result.err = readText(process.captureFolder + "/err");
    std::error_code ignored;
    std::filesystem::remove_all(process.captureFolder, ignored);
    process.pid = -1;
    return result;
}

ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& folder,
                const std::vector<std::pair<std::string, std::string>>& environment)
{
    ToolLaunch launch;
    launch.environment = environment;
    ToolProcess process = startTool(program, arguments, folder, launch);
    return finishTool(process);
}
