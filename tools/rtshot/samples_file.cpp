// samples_file.cpp -- the frame's samples as a tab-separated list
#include "tools/rtshot/samples_file.h"

#include <cinttypes>

#include "sampling/sampling.h"

bool writeSamples(std::FILE* stream)
{
    std::fputs("column\trow\tsignature\tred\tgreen\tblue\n", stream);
    // Records are handed out and committed in step, so record i is vertex i.
    for (int i = 0; i < samplesUsed; ++i) {
        const Sample& sample = samplePool[i];
        std::fprintf(stream, "%" PRId32 "\t%" PRId32 "\t%" PRIu32 "\t%.9g\t%.9g\t%.9g\n",
                     vertexPositions[2 * i], vertexPositions[2 * i + 1], sample.signature,
                     static_cast<double>(sample.colour.x), static_cast<double>(sample.colour.y),
                     static_cast<double>(sample.colour.z));
    }
    return std::ferror(stream) == 0;
}
