// packed_avx2.cpp -- the packed scene's searches eight objects at a time, and its packets of
// eight rays, compiled for AVX2
// (-mavx2) and reached only through this table, which packing hands out only where the
// processor has AVX2. Nothing else of this unit is visible outside it (the build checks it):
// a function of its own standing in for another unit's copy would run AVX2 instructions on
// any processor.
#include "packets.h"

const PackedSearches packedSearchesAvx2 = {traceIn<Lanes8>, nearestIn<Lanes8>, occluderIn<Lanes8>,
                                           pixelsIn<Lanes8>};
