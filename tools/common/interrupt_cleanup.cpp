// interrupt_cleanup.cpp -- no temporary file left behind by a signal
#include "common/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "shell/shell.h"

namespace {

// What the clean-up after a signal removes, and the lock that keeps it from coming between a
// file's creation and its registration, or between the renames. The list and the lock are
// never destroyed: a signal may come while the tool is already exiting.
std::mutex& registryLock = *new std::mutex;
std::vector<std::string>& temporaryFiles = *new std::vector<std::string>;  // under the lock

void removeTemporaryFiles()
{
    for (const std::string& path : temporaryFiles)
        unlink(path.c_str());
    temporaryFiles.clear();
}

[[noreturn]] void removeTemporaryFilesAndEnd(int signalNumber)
{
    registryLock.lock();  // held to the end: nothing is created or renamed any more
    removeTemporaryFiles();
    endBySignal(signalNumber);
}

}  // namespace

void startInterruptCleanup()
{
    signal(SIGPIPE, SIG_IGN);
    startSignalWatch(removeTemporaryFilesAndEnd);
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
    if (code == EPIPE)
        removeTemporaryFilesAndEnd(SIGPIPE);
}
