// frame_fixture.h -- what the frame tests share: a renderer and window state of their own for
// each test, with a scene of the tests' own and stand-ins of the shell's services that the
// test reads
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "tests/support/bmp_file.h"
#include "tests/support/settings_scope.h"

// What the stand-in services answer and what they were given.
struct StandInServices {
    uint32_t ticks = 0;     // what readTickCount returns ...
    uint32_t tickStep = 0;  // ... advanced by this after each reading
    int tickReads = 0;
    std::vector<std::string> titles;
    std::vector<std::string> aboutTexts;
    // The pictures the loader finds, by path; it refuses, and lists here, every other path and
    // a picture with fewer pixels than its size.
    std::map<std::string, RgbImage> pictures;
    std::vector<std::string> refusedPictures;
};

extern StandInServices standIn;

// The stand-in picture loader: a copy of standIn.pictures[path]. A picture short of pixels is
// refused with its size already given, as a decoder cut short by the file's end might.
bool standInLoadPicture(const char* path, RgbImage& image);

// A picture of width x height whose pixel (x, y), y counted from the bottom, is colourAt(x, y).
RgbImage pictureOf(int width, int height, const std::function<Rgb(int, int)>& colourAt);

// The help picture the key help shows, as ./data/keys.bmp is: 256 x 192.
RgbImage helpPictureStandIn();

// The frame tests' scene; the stand-ins for the tick, the title, the About box, the picture
// loader and the help picture's path (helpImagePath).
FrameHooks standInHooks();

// A fresh renderer and window state with standInHooks, the stand-ins fresh too, the help
// picture among their pictures, and an offscreen OpenGL context current. The renderer's
// memory is given back at the end.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Renderer renderer;
    WindowState window;
};
