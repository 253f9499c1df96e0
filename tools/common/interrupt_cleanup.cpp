// interrupt_cleanup.cpp -- no temporary file left behind by a signal
#include "common/interrupt_cleanup.h"

#include <fcntl.h>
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
struct TemporaryFile {
    int folder;  // a descriptor of the folder the file was made in
    std::string name;
    bool operator==(const TemporaryFile& other) const
    {
        return folder == other.folder && name == other.name;
    }
};
std::mutex& registryLock = *new std::mutex;
std::vector<TemporaryFile>& temporaryFiles = *new std::vector<TemporaryFile>;  // under the lock

void removeTemporaryFiles()
{
    for (const TemporaryFile& file : temporaryFiles)
        unlinkat(file.folder, file.name.c_str(), 0);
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

void registerTemporaryFile(int folder, const std::string& name)
{
    temporaryFiles.push_back({folder, name});
}

void forgetTemporaryFile(int folder, const std::string& name)
{
    const TemporaryFile file{folder, name};
    temporaryFiles.erase(std::remove(temporaryFiles.begin(), temporaryFiles.end(), file),
                         temporaryFiles.end());
}

void endIfBrokenPipe(int code)
{
    if (code == EPIPE)
        removeTemporaryFilesAndEnd(SIGPIPE);
}
