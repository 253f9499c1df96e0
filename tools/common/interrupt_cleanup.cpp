// interrupt_cleanup.cpp -- no temporary file left behind by a signal
#include "tools/common/interrupt_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "shell/shell.h"

namespace {

// The signals that end a tool; what their clean-up removes, and the lock that keeps it from
// coming between a file's creation and its registration, or between the renames. The list
// and the lock are never destroyed: a signal may come while the tool is already exiting.
sigset_t watchedSignals;
std::mutex& registryLock = *new std::mutex;
std::vector<std::string>& temporaryFiles = *new std::vector<std::string>;  // under the lock

void removeTemporaryFiles()
{
    for (const std::string& path : temporaryFiles)
        unlink(path.c_str());
    temporaryFiles.clear();
}

void* waitForSignal(void*)
{
    int signalNumber = 0;
    while (sigwait(&watchedSignals, &signalNumber) != 0) {
    }
    registryLock.lock();  // held to the end: nothing is created or renamed any more
    removeTemporaryFiles();
    endBySignal(signalNumber);
}

}  // namespace

void startInterruptCleanup()
{
    sigemptyset(&watchedSignals);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current;
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&watchedSignals, signalNumber);
    }
    signal(SIGPIPE, SIG_IGN);
    pthread_sigmask(SIG_BLOCK, &watchedSignals, nullptr);
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, waitForSignal, nullptr) != 0) {
        // Without the thread the signals must at least still end the tool.
        pthread_sigmask(SIG_UNBLOCK, &watchedSignals, nullptr);
        return;
    }
    pthread_detach(watcher);
}

CleanupHold::CleanupHold()
{
    registryLock.lock();
}

CleanupHold::~CleanupHold()
{
    registryLock.unlock();
}

void registerTemporaryFile(const std::string& path)
{
    temporaryFiles.push_back(path);
}

void forgetTemporaryFile(const std::string& path)
{
    temporaryFiles.erase(std::remove(temporaryFiles.begin(), temporaryFiles.end(), path),
                         temporaryFiles.end());
}

void endIfBrokenPipe(int code)
{
    if (code != EPIPE)
        return;
    registryLock.lock();
    removeTemporaryFiles();
    endBySignal(SIGPIPE);
}
