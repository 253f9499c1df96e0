// driver_threads.cpp -- the software OpenGL driver kept from waiting for threads that the
// process may not make
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sampling/sampling.h"
#include "shell_internal.h"

namespace {

// llvmpipe starts a rasteriser thread per processor the process may run on, at most this many.
constexpr int driverThreadsAtMost = 32;

// Held by threadsCanBeMade while it makes the probe's threads, which wait on it.
pthread_mutex_t probeLock = PTHREAD_MUTEX_INITIALIZER;

void* waitForTheProbe(void*)
{
    pthread_mutex_lock(&probeLock);
    pthread_mutex_unlock(&probeLock);
    return nullptr;
}

// Whether count more threads can exist at once: each waits on the lock until all are made.
bool threadsCanBeMade(int count)
{
    std::vector<pthread_t> made;
    pthread_mutex_lock(&probeLock);
    for (int i = 0; i < count; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, waitForTheProbe, nullptr) != 0)
            break;
        made.push_back(thread);
    }
    pthread_mutex_unlock(&probeLock);
    for (pthread_t thread : made)
        pthread_join(thread, nullptr);
    return static_cast<int>(made.size()) == count;
}

}  // namespace

void keepDriverThreadsWithinLimit()
{
    rlimit limit;
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    if (std::getenv(driverThreadsVariable) != nullptr)
        return;
    if (!threadsCanBeMade(std::min(hardwareThreadCount(), driverThreadsAtMost)))
        setenv(driverThreadsVariable, "0", 0);
}

void chooseDriverThreadsForPath(bool meshPathAsked)
{
    if (meshPathAsked || std::getenv(driverThreadsVariable) != nullptr)
        return;
    setenv(driverThreadsVariable, "0", 0);
}
