// interrupt_cleanup.cpp -- no temporary file left behind by a signal
#include "common/interrupt_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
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

// The signals by which a fault ends the tool (the OpenGL driver's, most often, where memory
// runs short), and what each did before.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE};
struct sigaction earlierFaultActions[std::size(faultSignals)];

// Only unlinkat here, nothing that allocates or frees: the fault may have come from inside
// malloc. Where the list is being changed (the lock is held) it is left as it is. Then the
// fault takes its course as before, by the earlier action (the default, or a sanitizer's
// report): a fault of the code comes again on return, a signal sent (abort) is sent again.
void removeTemporaryFilesOnFault(int signalNumber, siginfo_t* info, void*)
{
    if (registryLock.try_lock()) {  // held to the end: nothing is created or renamed any more
        for (const TemporaryFile& file : temporaryFiles)
            unlinkat(file.folder, file.name.c_str(), 0);
    }
    for (size_t i = 0; i < std::size(faultSignals); ++i)
        if (faultSignals[i] == signalNumber)
            sigaction(signalNumber, &earlierFaultActions[i], nullptr);
    if (info->si_code <= 0)
        raise(signalNumber);
}

void removeTemporaryFilesOnFaults()
{
    struct sigaction action = {};
    action.sa_sigaction = removeTemporaryFilesOnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(faultSignals); ++i)
        sigaction(faultSignals[i], &action, &earlierFaultActions[i]);
}

}  // namespace

void startInterruptCleanup()
{
    signal(SIGPIPE, SIG_IGN);
    removeTemporaryFilesOnFaults();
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
