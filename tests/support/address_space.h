// address_space.h -- for a test's child process: its address space limited to what it already
// uses and a little more, so that a large allocation fails as it would where memory is short
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

// Limits the calling process's address space to its present size and extraBytes more; ends
// the process with status 3 (size unreadable) or 4 (limit refused) where that cannot be done.
inline void limitAddressSpaceToCurrentAnd(long extraBytes)
{
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
        std::exit(3);
    std::fclose(statm);
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + extraBytes;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::exit(4);
}
