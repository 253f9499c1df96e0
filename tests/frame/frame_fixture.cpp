// frame_fixture.cpp -- what the frame tests share
#include "tests/frame/frame_fixture.h"

#include "tests/frame/frame_scene.h"
#include "tests/support/gl_context.h"

StandInServices standIn;

static uint32_t standInTickCount()
{
    standIn.tickReads++;
    uint32_t now = standIn.ticks;
    // Advanced after the copy: with ticks 5000 and tickStep 700, successive reads give 5000, then
    // 5700; a step of 0 freezes the clock.
    standIn.ticks += standIn.tickStep;
    return now;
}

static void standInTitle(const char* title)
{
    standIn.titles.push_back(title);
}

static void standInAboutBox(const char* text)
{
    standIn.aboutTexts.push_back(text);
}

bool standInLoadPicture(const char* path, RgbImage& image)
{
    auto found = standIn.pictures.find(path);
    if (found == standIn.pictures.end()) {
        standIn.refusedPictures.push_back(path);
        return false;
    }
    const RgbImage& picture = found->second;
    image.width = picture.width;
    image.height = picture.height;
    // Too many bytes are refused as well as too few, and image.pixels then keeps what it held.
    if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 3) {
        standIn.refusedPictures.push_back(path);
        return false;
    }
    image.pixels = picture.pixels;
    return true;
}

static std::string standInHelpPicturePath()
{
    return helpImagePath;
}

RgbImage pictureOf(int width, int height, const std::function<Rgb(int, int)>& colourAt)
{
    RgbImage image;
    image.width = width;
    image.height = height;
    // Rows are appended bottom first without padding, so pixel (x, y) starts at byte 3 * (y *
    // width + x).
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = colourAt(x, y);
            image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b});
        }
    }
    return image;
}

RgbImage helpPictureStandIn()
{
    return pictureOf(256, 192, [](int x, int y) {
        // Squares of 8 pixels: (8, 0) sums to 1 and is white, (8, 8) sums to 2 and is black.
        unsigned char level = (x / 8 + y / 8) % 2 ? 255 : 0;
        return Rgb{level, level, level};
    });
}

FrameHooks standInHooks()
{
    return FrameHooks{
        frameSceneHooks,
        FrameServices{standInTickCount, standInTitle, standInAboutBox, standInLoadPicture,
                      standInHelpPicturePath},
    };
}

void FrameTest::SetUp()
{
    std::string reason;
    ASSERT_TRUE(makeTestContext(testSurfaceWidth, testSurfaceHeight, reason)) << reason;
    standIn = StandInServices();
    standIn.pictures[helpImagePath] = helpPictureStandIn();
    renderer.hooks = standInHooks();
    renderer.scene = &scene;
    renderer.sampler = &sampler;
}

void FrameTest::TearDown()
{
    releaseFrameImage(renderer.frameImage);
}
