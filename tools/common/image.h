// image.h -- frames as pictures: PNG files, and measures of how far two frames differ
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// width x height RGBA bytes, rows from the top of the picture down.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Writes the picture as an 8-bit RGB PNG (alpha is dropped), or RGBA with keepAlpha, to an
// open stream. False with a reason; when the stream refused the bytes, writeError holds the
// errno code (else 0).
bool writePng(std::FILE* stream, const RgbaImage& image, std::string& error, int& writeError,
              bool keepAlpha = false);
// Reads any 8-bit or 16-bit PNG into RGBA bytes.
bool readPng(const std::string& path, RgbaImage& image, std::string& error);

// A rectangle of pixels, x from the left, y from the top.
struct PixelRect {
    int x, y, width, height;
};

struct ImageDifference {
    double psnr;                 // dB over the red, green and blue bytes; infinite when equal
    double shareOverThreshold;   // share of pixels with some channel differing by more than 8
    int pixelsCompared;
};

constexpr int differenceThreshold = 8;  // in 1/255: what an eye could just notice

// Compares region of a with the same-sized region of b whose top-left corner is moved by
// (dx, dy). Both regions must lie inside their pictures.
ImageDifference compareImages(const RgbaImage& a, const RgbaImage& b, PixelRect region,
                              int dx = 0, int dy = 0);
