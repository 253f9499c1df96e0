// bmp_file.h -- uncompressed Windows BMP files made for tests: help pictures of any size,
// depth and row order
#pragma once

#include <functional>
#include <string>

struct Rgb {
    unsigned char r, g, b;
};

// The file and info headers (54 bytes) of an uncompressed BMP of 8 (a palette of 256 colours
// follows them), 24 or 32 bits a pixel, its rows stored bottom-up unless topDown.
std::string bmpHeader(int width, int height, int bits = 24, bool topDown = false);

// Writes a BMP of that depth and row order whose pixel (x, y), y counted from the top of the
// picture, has colour(x, y). The 8-bit palette holds the distinct colours in order.
void writeBmp(const std::string& path, int width, int height, int bits, bool topDown,
              const std::function<Rgb(int, int)>& colour);
