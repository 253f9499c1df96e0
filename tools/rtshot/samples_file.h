// samples_file.h -- the frame's samples as a tab-separated list
#pragma once

#include <cstdio>

// Header "column row signature red green blue" (tab-separated), then every Sample of the
// frame in creation order: integers in decimal, colours with 9 significant digits so that
// they read back as the same floats. False when the stream reported an error.
bool writeSamples(std::FILE* stream);
