// allocations.cpp -- operator new and delete that count their calls
#include "tests/support/allocations.h"

#include <cstdlib>
#include <new>

static long allocations = 0;
static long releases = 0;

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The nothrow forms too: a library that allocates with them frees through the plain delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* p) noexcept
{
    if (p != nullptr)
        ++releases;
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

long allocationCount()
{
    return allocations;
}

long liveAllocationCount()
{
    return allocations - releases;
}
