// offscreen.h -- what headless rendering needs of the offscreen platform beyond platform.h
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tick count that platformTicks reports; nothing advances it on its own.
void setOffscreenTicks(uint32_t ticks);

// Reads the drawn frame back: width x height RGBA bytes, rows from the top of the picture
// down, as image files store them. False with a reason when no frame buffer exists or no
// memory for the pixels can be had.
bool readOffscreenPixels(int& width, int& height, std::vector<unsigned char>& rgba,
                         std::string& error);

// Why the offscreen OpenGL set-up failed last, or empty when it has not failed.
const std::string& offscreenFailure();

// How many message boxes were "shown" (written to stderr) since the start.
int offscreenMessageCount();
