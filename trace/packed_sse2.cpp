// packed_sse2.cpp -- the packed scene's searches four objects at a time, and its packets of
// four rays, with SSE2, which every x86-64 processor has
#include "packets.h"

const PackedSearches packedSearchesSse2 = {traceIn<Lanes4>, nearestIn<Lanes4>, occluderIn<Lanes4>,
                                           pixelsIn<Lanes4>};
