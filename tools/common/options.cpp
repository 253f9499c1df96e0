// options.cpp -- strict parsing of the command-line values that the headless tools share
#include "common/options.h"

#include <algorithm>
#include <cstddef>

#include "messages/messages.h"

// Turns command-line text into checked values and fills a FrameRequest from them. The number
// parsers build on one another: parseDigits checks characters and range, and the others narrow its
// result to an int, an interval or a pair of sides. Each row of the frameOptions table ties an
// option to a store function, which parses the value and, when it is refused, returns
// refuseValue's false with the message. The parsers here set their results only on success, so a
// refused value leaves the earlier one standing. The remaining functions word the messages and lay
// out the --help text.
constexpr int maxWindowSide = 4096;  // keeps a typo from asking for gigabytes of frame buffer

// Digits only, and no more than limit; false for an empty text.
static bool parseDigits(const std::string& text, uint64_t limit, uint64_t& value)
{
    if (text.empty())
        return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Cannot overflow: result was at most limit before this step, and the callers' limits fit
        // in 32 bits, so ten times that plus a digit fits in 64. With limit 4294967295,
        // "4294967296" reaches 429496729, then 4294967296, and is refused below. Leading zeros
        // pass: "007" gives 7.
        result = result * 10 + static_cast<uint64_t>(c - '0');
        if (result > limit)
            return false;
    }
    value = result;
    return true;
}

bool parseUnsigned32(const std::string& text, uint32_t& value)
{
    uint64_t result = 0;
    if (!parseDigits(text, UINT32_MAX, result))
        return false;
    value = static_cast<uint32_t>(result);
    return true;
}

bool parseCount(const std::string& text, int& value)
{
    uint64_t result = 0;
    // The limit is what makes the cast to int below lossless.
    if (!parseDigits(text, INT32_MAX, result))
        return false;
    value = static_cast<int>(result);
    return true;
}

bool parseCountFromTo(const std::string& text, int low, int high, int& value)
{
    int count = 0;
    if (!parseCount(text, count) || count < low || count > high)
        return false;
    value = count;
    return true;
}

bool parseSize(const std::string& text, int& width, int& height)
{
    // Splits at the first x. In "640x480x2" the second part is "480x2", which parseCount refuses
    // for its x; "x480" fails on its empty first part.
    size_t cross = text.find('x');
    if (cross == std::string::npos)
        return false;
    int w = 0;
    int h = 0;
    if (!parseCount(text.substr(0, cross), w) || !parseCount(text.substr(cross + 1), h))
        return false;
    // Zero is a valid count but not a valid side.
    if (w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

bool allowedGridStep(int step)
{
    // Tested apart because the doubling below starts at minGridStep.
    if (step == referenceGridStep)
        return true;
    for (int s = minGridStep; s <= maxGridStep; s *= 2)
        if (step == s)
            return true;
    return false;
}

// A comma-separated list of the overlay names "points" and "rects"; repeats are harmless.
static bool parseOverlays(const std::string& text, bool& samplePoints, bool& objectRects,
                          std::string& badItem)
{
    // Collected locally, so that "points,other" fails without having switched the points on.
    bool points = false;
    bool rects = false;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // After a trailing comma start equals the text's length, where substr still gives an empty
        // item; "points," is therefore refused, as is an empty list.
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                         : comma - start);
        if (item == "points") {
            points = true;
        } else if (item == "rects") {
            rects = true;
        } else {
            badItem = item;
            return false;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Both flags are assigned, not added to: a second --overlays replaces the first, so "points"
    // followed by "rects" leaves only the rectangles.
    samplePoints = points;
    objectRects = rects;
    return true;
}

static std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

bool refuseValue(const std::string& name, const std::string& value, const std::string& rule,
                 std::string& error)
{
    error = messageWith(Message::badOptionValue, {name, value, rule});
    return false;
}

namespace {

bool storeScene(const std::string& name, const std::string& value, FrameRequest& request,
                std::string& error)
{
    if (!parseSceneName(value, request.scene))
        return refuseValue(name, value, messageText(Message::sceneRule), error);
    // The scene has a default, so only this flag tells a scene that was asked for from one that
    // was not.
    request.sceneGiven = true;
    return true;
}

bool storeTick(const std::string& name, const std::string& value, FrameRequest& request,
               std::string& error)
{
    if (!parseUnsigned32(value, request.tick))
        return refuseValue(name, value, messageText(Message::tickRule), error);
    return true;
}

bool storeResolution(const std::string& name, const std::string& value, FrameRequest& request,
                     std::string& error)
{
    if (!parseTraceSize(value.c_str(), request.traceSize))
        return refuseValue(name, value, messageText(Message::traceSizeRule), error);
    return true;
}

bool storeGrid(const std::string& name, const std::string& value, FrameRequest& request,
               std::string& error)
{
    int step = 0;
    if (!parseCount(value, step) || !allowedGridStep(step))
        return refuseValue(name, value, messageText(Message::gridRule), error);
    request.gridStep = step;
    return true;
}

bool storeLights(const std::string& name, const std::string& value, FrameRequest& request,
                 std::string& error)
{
    // Compared as text, so "01" is refused here although parseCount would take it.
    if (value != "1" && value != "2")
        return refuseValue(name, value, messageText(Message::lightsRule), error);
    request.lightCount = value == "1" ? 1u : 2u;
    return true;
}

bool storeWindow(const std::string& name, const std::string& value, FrameRequest& request,
                 std::string& error)
{
    int width = 0;
    int height = 0;
    // parseSize has already ruled out zero, so only the upper bound is left: 4096x4096 passes,
    // 4097x1 does not. The --window help below spells the number out and must change along with
    // maxWindowSide.
    if (!parseSize(value, width, height) || width > maxWindowSide || height > maxWindowSide)
        return refuseValue(name, value,
                           messageWith(Message::windowRule, {std::to_string(maxWindowSide)}),
                           error);
    request.windowWidth = width;
    request.windowHeight = height;
    return true;
}

bool storeOverlays(const std::string& name, const std::string& value, FrameRequest& request,
                   std::string& error)
{
    std::string item;
    // The item is quoted in the message so that an empty one still shows, as "".
    if (!parseOverlays(value, request.samplePoints, request.objectRects, item))
        return refuseValue(name, value, messageWith(Message::unknownOverlay, {quoted(item)}),
                           error);
    return true;
}

}  // namespace

const OptionTable<FrameRequest>& frameOptions()
{
    // Built at the first call and unchanged afterwards, so the row pointers that findFrameOption
    // hands out stay valid. The order of the rows is their order in --help.
    static const OptionTable<FrameRequest> rows = {
        {"--scene", "boxes|spheres", storeScene,
         "the scene of boxtrace or of spheretrace (required)"},
        {"--tick", "MS", storeTick, "millisecond count of the frame, 0 to 4294967295 (default 0)"},
        {"--resolution", "WxH", storeResolution,
         "trace resolution, even sides from 2 to 4096 (default\n"
         "512x384); the programs' table: 160x120, 320x240, 512x384,\n"
         "640x480, 800x600, 1024x768"},
        {"--grid", "N", storeGrid,
         "grid step 2, 4, 8, 16 or 32, or 1 to trace every pixel\n"
         "(default 4)"},
        {"--lights", "1|2", storeLights, "lights that shade (default 2)"},
        {"--window", "WxH", storeWindow,
         "client size the frame is drawn at, each side 1 to 4096\n"
         "(default 640x480)"},
        {"--overlays", "LIST", storeOverlays,
         "points and/or rects, comma-separated: the sample-point and\n"
         "object-rectangle overlays"},
    };
    return rows;
}

const ToolOption<FrameRequest>* findFrameOption(const std::string& name)
{
    // storeFrameOption uses the result without testing for nullptr; it relies on its row's name
    // being one from this table.
    for (const ToolOption<FrameRequest>& row : frameOptions())
        if (name == row.name)
            return &row;
    return nullptr;
}

std::string unknownOption(const char* tool, const std::string& name)
{
    return messageWith(Message::toolUnknownOption, {quoted(name), tool});
}

std::string missingValue(const std::string& name)
{
    return messageWith(Message::toolMissingValue, {name});
}

std::string optionHead(const char* name, const char* valueName)
{
    return valueName == nullptr ? name : std::string(name) + " " + valueName;
}

constexpr size_t helpColumn = 27;  // where the explanations start in --help

void appendOptionHelp(std::string& text, const char* name, const char* valueName,
                      const char* help)
{
    std::string line = "  " + optionHead(name, valueName);
    // At least one space follows the head, even a long one. "  --grid N" has 10 characters and is
    // padded to 27; a head of 30 grows to 31, and its first explanation line starts further right
    // than the others.
    line.resize(std::max(line.size() + 1, helpColumn), ' ');
    for (const char* c = help; *c != '\0'; ++c) {
        if (*c != '\n') {
            line += *c;
            continue;
        }
        text += line + "\n";
        line.assign(helpColumn, ' ');
    }
    // The last line of help has no line break of its own, so it is added here; an empty help still
    // gives a line with the option's head.
    text += line + "\n";
}
