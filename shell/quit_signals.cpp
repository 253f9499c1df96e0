// quit_signals.cpp -- SIGINT, SIGTERM and SIGHUP as a request to quit, in every state
#include "quit_signals.h"
#include "shell/shell.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Written by startSignalWatch before the watching thread starts, read only by that thread.
sigset_t watchedSignals;
void (*signalAction)(int) = nullptr;  // what the watching thread does with the first signal

// Written by the watching thread, read by the main thread.
std::atomic<int> quitSignal{0};
// Written by the main thread: it has noticed the signal, or has begun to end.
std::atomic<bool> noticed{false};
std::atomic<bool> taken{false};

constexpr long sweepIntervalMs = 20;     // how often open message boxes are looked for
constexpr long noticeDeadlineMs = 1000;  // for the main thread to take notice
constexpr long endDeadlineMs = 6000;     // for the orderly end to finish

long millisecondsSince(const timespec& start)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Ends one child process, unless it is gone and its number given to another process since
// it was listed: the pidfd holds on to the very process that was listed.
void endChild(pid_t child)
{
    int handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (handle < 0)
        return;
    std::string statPath = "/proc/" + std::to_string(child) + "/stat";
    std::FILE* stat = std::fopen(statPath.c_str(), "r");
    int parent = 0;
    if (stat != nullptr) {
        // pid (name) state ppid ...: the name may hold spaces, so read from its last ')'.
        char line[512];
        if (std::fgets(line, sizeof line, stat) != nullptr) {
            std::string text = line;
            size_t close = text.rfind(')');
            if (close != std::string::npos)
                std::sscanf(text.c_str() + close + 1, " %*c %d", &parent);
        }
        std::fclose(stat);
    }
    if (parent == getpid())
        syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
    close(handle);
}

// SDL shows a message box from a child process of the thread that asked for it, with these
// signals blocked as they are here, and waits for it: ending the child closes the box, and
// SDL_ShowMessageBox returns a failure.
void endMessageBoxes()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return;
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
        std::FILE* list = std::fopen(path.c_str(), "r");
        if (list == nullptr)
            continue;
        int child = 0;
        while (std::fscanf(list, "%d", &child) == 1)
            endChild(child);
        std::fclose(list);
    }
    closedir(tasks);
}

// The first quit signal: the main thread is asked to end, message boxes are closed until it
// does, and it is ended by the signal if it does not in time.
[[noreturn]] void quitOnSignal(int signalNumber)
{
    quitSignal.store(signalNumber);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        endMessageBoxes();
        long waited = millisecondsSince(start);
        bool heard = noticed.load() || taken.load();
        if ((!heard && waited > noticeDeadlineMs) || waited > endDeadlineMs)
            endBySignal(signalNumber);
        timespec pause{0, sweepIntervalMs * 1000000};
        nanosleep(&pause, nullptr);
    }
}

void* waitForWatchedSignal(void*)
{
    int signalNumber = 0;
    while (sigwait(&watchedSignals, &signalNumber) != 0) {
    }
    signalAction(signalNumber);
    return nullptr;
}

}  // namespace

void endBySignal(int signalNumber)
{
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);  // not reached: the default action of these signals ends us
}

void startSignalWatch(void (*onSignal)(int))
{
    sigemptyset(&watchedSignals);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current;
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&watchedSignals, signalNumber);
    }
    signalAction = onSignal;
    pthread_sigmask(SIG_BLOCK, &watchedSignals, nullptr);
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, waitForWatchedSignal, nullptr) != 0) {
        // Without the thread the signals must at least still end the process.
        pthread_sigmask(SIG_UNBLOCK, &watchedSignals, nullptr);
        return;
    }
    pthread_detach(watcher);
}

void startQuitSignalWatch()
{
    startSignalWatch(quitOnSignal);
}

bool quitSignalPending()
{
    if (quitSignal.load() == 0)
        return false;
    noticed.store(true);
    return true;
}

bool takeQuitSignal()
{
    if (quitSignal.load() == 0 || taken.exchange(true))
        return false;
    return true;
}
