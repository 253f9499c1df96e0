// settings.cpp -- the one way render settings change, and the trace sizes they step through
#include "frame/frame.h"

// Keeps the index, trace size and extra size of a settings record in agreement. Both ways of
// choosing a size end in changeRenderSettings, which clamps the index and takes width and height
// from traceSizeAt. The extra size's place among the rows is not stored but worked out from its
// pixel count at each lookup. Parsing stands apart: it turns text into a size and touches no
// settings.
static long pixelsOf(Resolution size)
{
    return static_cast<long>(size.width) * size.height;
}

static bool hasExtraSize(const RenderSettings& settings)
{
    return settings.extraSize.width > 0;
}

// Where the extra size stands among the rows: after every row of fewer pixels.
static int extraSizeIndex(const RenderSettings& settings)
{
    int index = 0;
    // An extra size of 700 x 500 has 350000 pixels, between 307200 and 480000, so it gets index 4.
    // On an equal count it comes before the row.
    while (index < resolutionCount && pixelsOf(resolutionTable[index]) < pixelsOf(settings.extraSize))
        index++;
    return index;
}

int traceSizeCount(const RenderSettings& settings)
{
    return hasExtraSize(settings) ? resolutionCount + 1 : resolutionCount;
}

Resolution traceSizeAt(const RenderSettings& settings, int index)
{
    if (!hasExtraSize(settings))
        return resolutionTable[index];
    const int extra = extraSizeIndex(settings);
    if (index == extra)
        return settings.extraSize;
    // Rows after the extra size move up by one: with it at 4, index 5 gives row 4. The index is
    // not checked here, so callers must keep it below traceSizeCount.
    return resolutionTable[index < extra ? index : index - 1];
}

int traceCapacityOf(const RenderSettings& settings)
{
    const long extra = pixelsOf(settings.extraSize);
    return extra > sampleCapacity ? static_cast<int>(extra) : sampleCapacity;
}

void changeRenderSettings(RenderSettings& settings, int resolutionIndex, int gridStep,
                          bool showSamplePoints, bool showObjectRects)
{
    if (resolutionIndex < 0)
        resolutionIndex = 0;
    if (resolutionIndex > traceSizeCount(settings) - 1)
        resolutionIndex = traceSizeCount(settings) - 1;
    const Resolution size = traceSizeAt(settings, resolutionIndex);
    settings.resolutionIndex = resolutionIndex;
    settings.traceWidth = size.width;
    settings.traceHeight = size.height;
    settings.gridStep = gridStep;
    settings.showSamplePoints = showSamplePoints;
    settings.showObjectRects = showObjectRects;
}

void selectTraceSize(RenderSettings& settings, Resolution size)
{
    int index = -1;
    for (int i = 0; i < resolutionCount; i++)
        if (resolutionTable[i].width == size.width && resolutionTable[i].height == size.height)
            index = i;
    // Set before the index is worked out, since extraSizeIndex and the clamp in
    // changeRenderSettings both read it.
    settings.extraSize = index < 0 ? size : Resolution{0, 0};
    if (index < 0)
        index = extraSizeIndex(settings);
    changeRenderSettings(settings, index, settings.gridStep, settings.showSamplePoints,
                         settings.showObjectRects);
}

// Digits only, no sign, at most maxTraceSide; false for an empty text.
static bool parseSide(const char* first, const char* end, int& side)
{
    if (first == end)
        return false;
    int value = 0;
    for (const char* c = first; c != end; c++) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
        // Checked at each digit, so value never passes 40969 and a long run of digits cannot
        // overflow.
        if (value > maxTraceSide)
            return false;
    }
    if (value < minTraceSide || value % 2 != 0)
        return false;
    side = value;
    return true;
}

bool parseTraceSize(const char* text, Resolution& size)
{
    if (text == nullptr)
        return false;
    const char* cross = text;
    while (*cross != '\0' && *cross != 'x')
        cross++;
    if (*cross != 'x')
        return false;
    const char* end = cross + 1;
    while (*end != '\0')
        end++;
    // Parsed into a local, so that size stays untouched when either side fails.
    Resolution parsed = {0, 0};
    if (!parseSide(text, cross, parsed.width) || !parseSide(cross + 1, end, parsed.height))
        return false;
    size = parsed;
    return true;
}
