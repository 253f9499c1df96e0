// samples_file.cpp -- the frame's samples as a tab-separated list
#include "rtshot/samples_file.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

#include "frame/frame.h"

// Lists the current frame's samples from the renderer's sample store and writes them as text. One
// function picks and orders the slots, the other prints a line for each, both reading the same
// store, so the frame must already be drawn and not yet replaced by the next.
std::vector<int> samplesInFileOrder()
{
    const SampleStore& store = sampleStoreOf(*renderer.sampler);
    std::vector<int> slots;
    slots.reserve(static_cast<size_t>(store.samplesUsed));
    // Slots whose column is negative are left out.
    for (int slot = 0; slot < store.slotsUsed; ++slot)
        if (store.vertexPositions[positionComponents * slot] >= 0)
            slots.push_back(slot);
    if (samplingThreadCount() > 1) {
        auto pixelOf = [&store](int slot) {
            const int32_t* position = &store.vertexPositions[positionComponents * slot];
            // Row times width is computed in 64 bits so that it cannot overflow an int.
            return static_cast<int64_t>(position[1]) * store.traceWidth + position[0];
        };
        std::sort(slots.begin(), slots.end(),
                  [&pixelOf](int a, int b) { return pixelOf(a) < pixelOf(b); });
    }
    return slots;
}

bool writeSamples(std::FILE* stream)
{
    std::fputs("column\trow\tsignature\tred\tgreen\tblue\n", stream);
    const SampleStore& store = sampleStoreOf(*renderer.sampler);
    for (int slot : samplesInFileOrder()) {
        const Sample& sample = store.pool[slot];
        const int32_t* position = &store.vertexPositions[positionComponents * slot];
        std::fprintf(stream, "%" PRId32 "\t%" PRId32 "\t%" PRIu32 "\t%.9g\t%.9g\t%.9g\n",
                     position[0], position[1], sample.signature,
                     static_cast<double>(sample.colour.x), static_cast<double>(sample.colour.y),
                     static_cast<double>(sample.colour.z));
    }
    // The stream's error flag covers all the writes above, so none is checked singly.
    return std::ferror(stream) == 0;
}
