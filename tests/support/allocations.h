// allocations.h -- counts of operator new and delete over the whole test process, to show
// that something allocates nothing (linking allocations.cpp replaces both operators)
#pragma once

// Number of operator new calls since the start of the process ...
long allocationCount();
// ... and how many of them have not been deleted.
long liveAllocationCount();
