// options.h -- strict parsing of the command-line values that the headless tools share, and the
// tables of options from which each tool reads its command line and writes its --help
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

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

constexpr int referenceGridStep = 1;  // traces every trace pixel: the per-pixel reference
// A grid step the sampler takes: 1 or a power of two from 2 to 32.
bool allowedGridStep(int step);

// What one headless frame is made of; the defaults are a program's first frame.
struct FrameRequest {
    SceneName scene = SceneName::boxes;
    bool sceneGiven = false;
    uint32_t tick = 0;
    Resolution traceSize = resolutionTable[startResolutionIndex];
    int gridStep = startGridStep;
    uint32_t lightCount = 2;
    int windowWidth = 640;
    int windowHeight = 480;
    bool samplePoints = false;
    bool objectRects = false;
};

// One row of a tool's option table. The tool's parser reads its command line from the rows
// and its --help is written from them, so that an option is one row and its store function.
template <typename Request>
struct ToolOption {
    const char* name;
    const char* valueName;  // as --help shows the value; nullptr for an option without one
    // Stores the value ("" for an option without one) in the request; false with the
    // message, which names the option and the value.
    bool (*store)(const std::string& name, const std::string& value, Request& request,
                  std::string& error);
    const char* help;  // the --help explanation, a line break where each of its lines ends
};

template <typename Request>
using OptionTable = std::vector<ToolOption<Request>>;

// --scene, --tick, --resolution, --grid, --lights, --window and --overlays: the options of
// one frame, with the values and messages every tool shares. (Functions rather than objects,
// so that a tool's table made at start-up never finds this one not yet made.)
const OptionTable<FrameRequest>& frameOptions();
// The row of frameOptions of that name, or nullptr.
const ToolOption<FrameRequest>* findFrameOption(const std::string& name);

// "NAME \"VALUE\": RULE" as the error; false, for a store function to return.
bool refuseValue(const std::string& name, const std::string& value, const std::string& rule,
                 std::string& error);

// A tool's own row for a frame option: the value goes to the shared row of that name, into
// the request's frame.
template <typename Request>
bool storeFrameOption(const std::string& name, const std::string& value, Request& request,
                      std::string& error)
{
    return findFrameOption(name)->store(name, value, request.frame, error);
}

// Every row of frameOptions as a row of a tool whose request holds a frame.
template <typename Request>
OptionTable<Request> frameOptionsOf()
{
    OptionTable<Request> rows;
    for (const ToolOption<FrameRequest>& row : frameOptions())
        rows.push_back({row.name, row.valueName, storeFrameOption<Request>, row.help});
    return rows;
}

// --help and --version, which every tool takes, as rows of its table.
template <typename Request>
bool storeHelp(const std::string&, const std::string&, Request& request, std::string&)
{
    request.help = true;
    return true;
}

template <typename Request>
bool storeVersion(const std::string&, const std::string&, Request& request, std::string&)
{
    request.version = true;
    return true;
}

template <typename Request>
const ToolOption<Request> helpOption = {"--help", nullptr, storeHelp<Request>, "this text"};
template <typename Request>
const ToolOption<Request> versionOption = {"--version", nullptr, storeVersion<Request>,
                                           "the name and version"};

// The messages of an argument that is none of the tool's options, and of an option whose
// value is missing.
std::string unknownOption(const char* tool, const std::string& name);
std::string missingValue(const std::string& name);

// The arguments after the program's name, every one an option of rows with its value, each
// stored as it comes. False with the message of the first that is not: one line, without
// the program's name.
template <typename Request>
bool parseToolOptions(const char* tool, const OptionTable<Request>& rows,
                      const std::vector<std::string>& arguments, Request& request,
                      std::string& error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const ToolOption<Request>* row = nullptr;
        for (const ToolOption<Request>& candidate : rows)
            if (name == candidate.name)
                row = &candidate;
        if (row == nullptr) {
            error = unknownOption(tool, name);
            return false;
        }
        std::string value;
        if (row->valueName != nullptr) {
            if (i + 1 >= arguments.size()) {
                error = missingValue(name);
                return false;
            }
            value = arguments[++i];
        }
        if (!row->store(name, value, request, error))
            return false;
    }
    return true;
}

// "  NAME VALUE               explanation", a line for each line of the row's help, the
// further ones under the first.
void appendOptionHelp(std::string& text, const char* name, const char* valueName,
                      const char* help);

// The options part of a tool's --help: every row in the table's order.
template <typename Request>
std::string optionsHelp(const OptionTable<Request>& rows)
{
    std::string text;
    for (const ToolOption<Request>& row : rows)
        appendOptionHelp(text, row.name, row.valueName, row.help);
    return text;
}

// "--grid N", as --help and the docs name an option.
std::string optionHead(const char* name, const char* valueName);
