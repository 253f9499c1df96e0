// pipeline_test.cpp -- frames in a pipeline: over a run of frame steps with key commands and a
// resize between them, each frame shown is, byte for byte, the frame the loop without the
// pipeline draws at its tick and settings; both scenes, both drawing paths
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/common/headless.h"

namespace {

struct PipelineCase {
    SceneName scene;
    DrawingPath path;
};

void PrintTo(const PipelineCase& c, std::ostream* out)
{
    *out << sceneNameText(c.scene) << " by the " << drawingPathName(c.path) << " path";
}

// The clock the frame steps read: 37 ms on at every reading.
uint32_t ticksRead = 0;
uint32_t scriptedTick()
{
    return 5000u + 37u * ticksRead++;
}

// What a frame step does before it runs: a key, or a new client size.
struct StepEvent {
    int step;
    int key;  // 0 for none
    int width, height;  // 0 for no resize
};

const StepEvent stepEvents[] = {
    {2, 'F', 0, 0},    {4, 'B', 0, 0},   {5, vkUp, 0, 0},  {7, 'H', 0, 0},
    {8, vkDown, 0, 0}, {8, 'F', 0, 0},   {10, 0, 500, 375}, {11, 'L', 0, 0},
    {12, 'X', 0, 0},   {12, 'L', 0, 0},  {14, vkUp, 0, 0}, {15, 'B', 0, 0},
    {17, 0, 640, 480}, {18, vkDown, 0, 0},
};
constexpr int stepCount = 22;

// A frame shown and what it was made with.
struct Shown {
    uint32_t tick;
    RenderSettings settings;
    uint32_t lightCount;
    int width, height;
    bool sampledAhead;  // in an earlier step than the one that showed it
    RgbaImage picture;
};

class FramesInAPipeline : public ::testing::TestWithParam<PipelineCase> {
protected:
    void TearDown() override
    {
        stopFramePipeline(renderer);
        closeHeadless();
        requestAutomaticDrawingPath(renderer);
        stopSamplingThreads();
    }

    static RgbaImage frameBuffer()
    {
        RgbaImage picture;
        std::string error;
        EXPECT_TRUE(readHeadlessFrame(picture, error)) << error;
        return picture;
    }

    static void applyEvents(int step)
    {
        for (const StepEvent& e : stepEvents) {
            if (e.step != step)
                continue;
            if (e.key != 0)
                windowState.keyDown[e.key] = true;
            if (e.width != 0)
                applyDisplayMapping(renderer, windowState, e.width, e.height);
        }
    }

    // The frame steps with the pipeline, each frame shown as the step left it.
    static std::vector<Shown> pipelinedSteps()
    {
        std::vector<Shown> shown;
        for (int step = 0; step < stepCount; step++) {
            applyEvents(step);
            const uint32_t firstTickOfStep = scriptedTick();
            ticksRead--;
            frameStep(renderer, windowState);
            shown.push_back(Shown{renderer.shownTick, renderer.settings, scene.lightCount,
                                  windowState.width, windowState.height,
                                  renderer.shownTick < firstTickOfStep, frameBuffer()});
            awaitFrameAhead(renderer);
        }
        return shown;
    }

    // The same frame steps without the pipeline, each reading the tick of the frame the
    // pipeline showed in that step.
    static std::vector<RgbaImage> stepsOneAfterTheOther(const std::vector<Shown>& shown)
    {
        std::vector<RgbaImage> pictures;
        for (int step = 0; step < stepCount; step++) {
            applyEvents(step);
            shownTicks = &shown[static_cast<size_t>(step)].tick;
            frameStep(renderer, windowState);
            pictures.push_back(frameBuffer());
        }
        return pictures;
    }

    static const uint32_t* shownTicks;
    static uint32_t tickShown() { return *shownTicks; }

    static void open(const PipelineCase& c)
    {
        FrameRequest request;
        request.scene = c.scene;
        request.sceneGiven = true;
        std::string error;
        ASSERT_TRUE(openHeadless(request, error)) << error;
        requestDrawingPath(renderer, c.path);
        ASSERT_EQ(renderer.pathInForce, c.path);
    }
};

const uint32_t* FramesInAPipeline::shownTicks = nullptr;

TEST_P(FramesInAPipeline, EachFrameShownIsTheFrameOfTheLoopWithoutIt)
{
    const PipelineCase& c = GetParam();
    ASSERT_TRUE(startSamplingThreads(4));
    open(c);
    renderer.hooks.services.readTickCount = scriptedTick;
    ticksRead = 0;
    ASSERT_TRUE(startFramePipeline(renderer));
    const std::vector<Shown> shown = pipelinedSteps();
    stopFramePipeline(renderer);

    // Back to the start in the same context (a new one would build the sphere scene's colours
    // anew).
    const RenderSettings& s = startSettings;
    changeRenderSettings(renderer.settings, s.resolutionIndex, s.gridStep, s.showSamplePoints,
                         s.showObjectRects);
    scene.lightCount = 2;
    applyDisplayMapping(renderer, windowState, 640, 480);
    renderer.hooks.services.readTickCount = tickShown;
    const std::vector<RgbaImage> alone = stepsOneAfterTheOther(shown);
    int ahead = 0;
    for (size_t k = 0; k < shown.size(); k++) {
        const Shown& frame = shown[k];
        SCOPED_TRACE(::testing::Message() << "step " << k << ", tick " << frame.tick);
        ahead += frame.sampledAhead ? 1 : 0;
        if (k > 0) {
            EXPECT_GT(frame.tick, shown[k - 1].tick);
        }
        ASSERT_EQ(alone[k].width, frame.picture.width);
        ASSERT_EQ(alone[k].height, frame.picture.height);
        EXPECT_TRUE(alone[k].pixels == frame.picture.pixels);
    }
    // Every frame was sampled while the one before was shown but the first and those of a
    // step with a key or a resize, which are sampled in their step.
    int stepsWithEvents = 0;
    for (int step = 0; step < stepCount; step++) {
        bool any = false;
        for (const StepEvent& e : stepEvents)
            any = any || e.step == step;
        stepsWithEvents += any ? 1 : 0;
    }
    EXPECT_EQ(ahead, stepCount - 1 - stepsWithEvents);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramesInAPipeline,
                         ::testing::Values(PipelineCase{SceneName::boxes, meshPath},
                                           PipelineCase{SceneName::boxes, imagePath},
                                           PipelineCase{SceneName::spheres, meshPath},
                                           PipelineCase{SceneName::spheres, imagePath}));

}  // namespace
