// samples_file.h -- the frame's samples as a tab-separated list
#pragma once

#include <cstdio>
#include <vector>

// The store's slots of the frame's Samples in the file's order: the order they were made when
// one thread sampled; row by row, from row 0 and column 0, when several did, since which
// thread made which Sample when is not fixed.
std::vector<int> samplesInFileOrder();

// Header "column row signature red green blue" (tab-separated), then every Sample of the
// frame in creation order: integers in decimal, colours with 9 significant digits so that
// they read back as the same floats. False when the stream reported an error.
bool writeSamples(std::FILE* stream);
