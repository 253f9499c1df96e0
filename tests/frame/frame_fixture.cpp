// frame_fixture.cpp -- what the frame tests share
#include "tests/frame/frame_fixture.h"

#include "scenes/boxes/box_scene.h"
#include "shell/shell.h"
#include "tests/support/fake_platform.h"
#include "tests/support/gl_context.h"

// The renderer under test calls plain functions that log to this one global, which SetUp resets,
// so a test scripts the ticks and reads back titles and texts.
StandInServices standIn;

static uint32_t standInTickCount()
{
    standIn.tickReads++;
    // The count is taken before advancing: ticks 1000 with step 700 answers 1000, then 1700,
    // wrapping past 4294967295.
    uint32_t now = standIn.ticks;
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

FrameHooks standInHooks()
{
    return FrameHooks{
        boxes::sceneHooks,
        FrameServices{standInTickCount, standInTitle, standInAboutBox, loadBitmapImage,
                      helpPicturePath},
    };
}

void FrameTest::SetUp()
{
    std::string reason;
    // A failed assertion returns from this function only; a derived SetUp continues after its
    // call.
    ASSERT_TRUE(makeTestContext(testSurfaceWidth, testSurfaceHeight, reason)) << reason;
    fakeReset();
    standIn = StandInServices();
    renderer.hooks = standInHooks();
    renderer.scene = &scene;
    renderer.sampler = &sampler;
}

void FrameTest::TearDown()
{
    releaseFrameImage(renderer.frameImage);
}
