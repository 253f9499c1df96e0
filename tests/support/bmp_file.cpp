// bmp_file.cpp -- uncompressed Windows BMP files made for tests
#include "tests/support/bmp_file.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Appends the low size bytes of value, lowest byte first, the order BMP header fields use. The
// value 54 with size 4 adds the bytes 54, 0, 0, 0.
void put(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i));
}

size_t rowBytes(int width, int bits)
{
    // BMP rows are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes, and (9 +
    // 3) / 4 * 4 gives 12.
    return (size_t(width) * size_t(bits) / 8 + 3) / 4 * 4;
}

}  // namespace

std::string bmpHeader(int width, int height, int bits, bool topDown)
{
    const uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
    const uint32_t offset = 14 + 40 + paletteBytes;
    const uint32_t dataBytes = uint32_t(rowBytes(width, bits) * size_t(std::abs(height)));
    std::string bytes = "BM";
    put(bytes, offset + dataBytes, 4);
    put(bytes, 0, 4);
    put(bytes, offset, 4);
    put(bytes, 40, 4);
    put(bytes, uint32_t(width), 4);
    // A negative height marks top-down rows. The conversion keeps its two's complement bits, so -2
    // is stored as 0xFFFFFFFE.
    put(bytes, uint32_t(topDown ? -height : height), 4);
    put(bytes, 1, 2);  // planes
    put(bytes, uint32_t(bits), 2);
    put(bytes, 0, 4);  // no compression
    put(bytes, dataBytes, 4);
    put(bytes, 2835, 4);  // 72 dots per inch
    put(bytes, 2835, 4);
    put(bytes, bits == 8 ? 256 : 0, 4);
    put(bytes, 0, 4);
    return bytes;
}

void writeBmp(const std::string& path, int width, int height, int bits, bool topDown,
              const std::function<Rgb(int, int)>& colour)
{
    std::vector<Rgb> palette;
    // Finds a colour's index by linear search and adds unseen colours at the end. The index is a
    // single byte, so an 8-bit picture may have at most 256 distinct colours.
    auto paletteIndex = [&palette](Rgb c) {
        for (size_t i = 0; i < palette.size(); ++i)
            if (palette[i].r == c.r && palette[i].g == c.g && palette[i].b == c.b)
                return static_cast<char>(i);
        palette.push_back(c);
        return static_cast<char>(palette.size() - 1);
    };
    const size_t stride = rowBytes(width, bits);
    std::string data(stride * size_t(height), '\0');
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        // With height 3 and bottom-up order, file row 0 holds y = 2 and file row 2 holds y = 0.
        int y = topDown ? fileRow : height - 1 - fileRow;
        char* row = &data[size_t(fileRow) * stride];
        for (int x = 0; x < width; ++x) {
            Rgb c = colour(x, y);
            if (bits == 8) {
                row[x] = paletteIndex(c);
                continue;
            }
            char* p = row + size_t(x) * size_t(bits / 8);
            // Pixels and palette entries are stored blue first.
            p[0] = char(c.b);
            p[1] = char(c.g);
            p[2] = char(c.r);
            if (bits == 32)
                p[3] = char(0xFF);
        }
    }
    std::string file = bmpHeader(width, height, bits, topDown);
    if (bits == 8) {
        // Only now are all colours known. The header's pixel offset counts 256 entries, so black
        // fills the unused ones.
        palette.resize(256, Rgb{0, 0, 0});
        for (Rgb c : palette)
            file += {char(c.b), char(c.g), char(c.r), '\0'};
    }
    file += data;
    std::ofstream(path, std::ios::binary) << file;
}
