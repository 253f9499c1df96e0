// options.h -- strict parsing of the command-line values that the headless tools share
#pragma once

#include <cstdint>
#include <string>

#include "frame/frame.h"
#include "common/scene_choice.h"

// Decimal digits only, no sign, no spaces, at most 4294967295.
bool parseUnsigned32(const std::string& text, uint32_t& value);
// Decimal digits only, at most 2147483647.
bool parseCount(const std::string& text, int& value);
// parseCount, and from low to high.
bool parseCountFromTo(const std::string& text, int low, int high, int& value);
// "WxH" with two positive counts and nothing before, between or after them.
bool parseSize(const std::string& text, int& width, int& height);
// The row of the resolution table with exactly this size, or -1.
int findResolution(int width, int height);

constexpr int referenceGridStep = 1;  // traces every trace pixel: the per-pixel reference
// A grid step the sampler takes: 1 or a power of two from 2 to 32.
bool allowedGridStep(int step);

// What one headless frame is made of; the defaults are a program's first frame.
struct FrameRequest {
    SceneName scene = SceneName::boxes;
    bool sceneGiven = false;
    uint32_t tick = 0;
    int resolutionIndex = startResolutionIndex;
    int gridStep = startGridStep;
    uint32_t lightCount = 2;
    int windowWidth = 640;
    int windowHeight = 480;
    bool samplePoints = false;
    bool objectRects = false;
};

enum class OptionResult {
    notMine,   // the option is none of the frame options
    accepted,  // the value was stored in the request
    rejected,  // the value is bad; the error says why
};

// Options taking a value: --scene, --tick, --resolution, --grid, --lights, --window,
// --overlays. The error names the option and the value.
OptionResult parseFrameOption(const std::string& name, const std::string& value,
                              FrameRequest& request, std::string& error);
// True for the options that parseFrameOption takes.
bool isFrameOption(const std::string& name);
// --help or --version, which every tool takes: sets that flag and returns true.
bool takeInformationOption(const std::string& name, bool& help, bool& version);

// The usage lines of the frame options, for a tool's --help.
extern const char* const frameOptionsUsage;
