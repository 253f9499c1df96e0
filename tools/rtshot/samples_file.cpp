// samples_file.cpp -- the frame's samples as a tab-separated list
#include "tools/rtshot/samples_file.h"

#include <cinttypes>

#include "frame/frame.h"

bool writeSamples(std::FILE* stream)
{
    std::fputs("column\trow\tsignature\tred\tgreen\tblue\n", stream);
    // Records are handed out and committed in step, so record i is vertex i.
    const SampleStore& store = sampleStore;
    for (int i = 0; i < store.samplesUsed; ++i) {
        const Sample& sample = store.pool[i];
        const int32_t* position = &store.vertexPositions[positionComponents * i];
        std::fprintf(stream, "%" PRId32 "\t%" PRId32 "\t%" PRIu32 "\t%.9g\t%.9g\t%.9g\n",
                     position[0], position[1], sample.signature,
                     static_cast<double>(sample.colour.x), static_cast<double>(sample.colour.y),
                     static_cast<double>(sample.colour.z));
    }
    return std::ferror(stream) == 0;
}
