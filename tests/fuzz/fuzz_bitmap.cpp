// fuzz_bitmap.cpp -- libFuzzer target: the bytes of a help-picture file through decodeBitmap
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/shell.h"

namespace {

// Stops the run with the broken promise named; libFuzzer saves the input that did it.
void fail(const char* what) {
    std::fprintf(stderr, "decodeBitmap broke its contract: %s\n", what);
    std::abort();
}

// The decoder must say either "here is a whole tightly packed picture" or "no, because...".
void checkContract(bool decoded, const RgbImage& image, const std::string& error) {
    if (!decoded) {
        if (error.empty()) fail("failure without a reason");
        return;
    }
    if (image.width <= 0 || image.height <= 0) fail("success with an empty picture");
    const size_t expected = size_t(image.width) * size_t(image.height) * 3;
    if (image.pixels.size() != expected) fail("pixel bytes are not width x height x 3");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RgbImage image;
    std::string error;
    const bool decoded = decodeBitmap(data, size, image, error);
    checkContract(decoded, image, error);
    return 0;
}
