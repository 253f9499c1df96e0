// bench_request.cpp -- what rtbench is asked for: its command line, what was not given, and
// the files it is to write
#include "rtbench/bench_request.h"

#include <cstddef>

#include "messages/messages.h"
#include "common/output_target.h"

namespace {

// The option table pairs each option with a store function that turns its text into fields of one
// BenchRequest. An empty list or path there means "not given", so fillDefaults has to run after
// parseBenchArguments, when the whole command line is known. List values are cut by splitList and
// gathered by addOnce, which keeps a repeated value once, in the order first given.
// openBenchOutputs then passes the two paths on to openOutputFiles.
const std::vector<int> allGridSteps = {2, 4, 8, 16, 32};
const std::vector<int> quickGridSteps = {2, 4, 8};
// The check and the refusal message in storeTicks both use this limit, but the --ticks help text
// spells the number out and has to be changed along with it.
constexpr int maxTickCount = 100000;

// Empty items are kept, so that the parser of each item gets to judge them: "2,,4" gives "2", ""
// and "4", and an empty text gives one empty item. The result therefore always has at least one
// item.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                      : comma - start));
        if (comma == std::string::npos)
            return items;
        // After a trailing comma start equals text.size(), which substr accepts: "2," ends with an
        // empty item instead of throwing.
        start = comma + 1;
    }
}

// Has to stay above addOnce: the template finds it by ordinary lookup where it is defined, since
// argument-dependent lookup does not search this unnamed namespace.
bool operator==(Resolution a, Resolution b)
{
    return a.width == b.width && a.height == b.height;
}

// A linear scan, enough for lists typed by hand; unlike a set it keeps the user's order, so
// "8,2,8" is held as 8, 2.
template <typename T>
void addOnce(std::vector<T>& list, T item)
{
    for (const T& held : list)
        if (held == item)
            return;
    list.push_back(item);
}

// One item of --grid. Grid 1 is no choice here, since the per-pixel reference is measured in
// every run; it gets the same message as any other step that is not allowed.
bool parseBenchGridStep(const std::string& item, int& step, std::string& error)
{
    // parseCount comes first, so that step is compared only once it holds a parsed number.
    if (!parseCount(item, step) || step == referenceGridStep || !allowedGridStep(step)) {
        error = messageWith(Message::badOptionValue,
                            {"--grid", item, messageText(Message::benchGridRule)});
        return false;
    }
    return true;
}

// Counts of sampling threads, or "all" for every hardware thread; each counted once.
bool parseThreadList(const std::string& value, std::vector<int>& counts, std::string& error)
{
    for (const std::string& item : splitList(value)) {
        int count = 0;
        if (item == "all") {
            count = hardwareThreadCount();
        } else if (!parseThreadCount(item.c_str(), count)) {
            error = messageWith(Message::badOptionValue,
                                {"--threads", value,
                                 messageWith(Message::threadsOrAllRule,
                                             {messageText(Message::threadCountRule)})});
            return false;
        }
        // Compared after "all" has become a number: with 8 hardware threads, "8,all" gives a
        // single 8. Counts added before a bad item stay in the list, so the list is usable only
        // when the whole parse returns true.
        addOnce(counts, count);
    }
    return true;
}

bool parseDrawingList(const std::string& value, std::vector<DrawingPath>& paths,
                      std::string& error)
{
    for (const std::string& item : splitList(value)) {
        DrawingPath path = meshPath;
        if (!parseDrawingPath(item.c_str(), path)) {
            error = messageWith(Message::badOptionValue,
                                {"--draw", value, messageText(Message::drawingPathRule)});
            return false;
        }
        addOnce(paths, path);
    }
    return true;
}

// Each item of a list option through the shared frame option of the same name, so that the
// values and their messages are rtshot's; grid steps have rtbench's own rule.
bool storeList(const std::string& name, const std::string& value, BenchRequest& request,
               std::string& error)
{
    // Serves --scene, --resolution and --grid only. The result of findFrameOption is used without
    // a null check, so any other name routed here must be a shared frame option and needs its own
    // branch below, or it would add a grid step.
    for (const std::string& item : splitList(value)) {
        // A scratch request for each item: the shared store function fills in one field, which is
        // copied to the list, and the rest is dropped.
        FrameRequest parsed;
        if (name == "--grid") {
            if (!parseBenchGridStep(item, parsed.gridStep, error))
                return false;
        } else if (!findFrameOption(name)->store(name, item, parsed, error)) {
            return false;
        }
        if (name == "--scene") {
            addOnce(request.scenes, parsed.scene);
        } else if (name == "--resolution") {
            addOnce(request.traceSizes, parsed.traceSize);
        } else {
            addOnce(request.gridSteps, parsed.gridStep);
        }
    }
    return true;
}

// Only sets the flag; fillDefaults applies it later. That way --quick works the same before or
// after the other options, and a list given explicitly wins over it.
bool storeQuick(const std::string&, const std::string&, BenchRequest& request, std::string&)
{
    request.quick = true;
    return true;
}

bool storeTicks(const std::string& name, const std::string& value, BenchRequest& request,
                std::string& error)
{
    if (!parseCountFromTo(value, 1, maxTickCount, request.tickCount))
        return refuseValue(name, value,
                           "the tick count is 1 to " + std::to_string(maxTickCount), error);
    return true;
}

bool storeThreads(const std::string&, const std::string& value, BenchRequest& request,
                  std::string& error)
{
    return parseThreadList(value, request.threadCounts, error);
}

bool storeDraw(const std::string&, const std::string& value, BenchRequest& request,
               std::string& error)
{
    return parseDrawingList(value, request.drawingPaths, error);
}

// --csv and --frames: a file name, "-" for standard output.
bool storeFileName(const std::string& name, const std::string& value, BenchRequest& request,
                   std::string& error)
{
    // An empty path stands for a file that was not asked for, so accepting one here would silently
    // write nothing.
    if (value.empty()) {
        error = messageWith(Message::emptyFileName, {name});
        return false;
    }
    (name == "--csv" ? request.csvPath : request.framesPath) = value;
    return true;
}

const char* const usageHead =
    "Usage: rtbench [OPTION]...\n"
    "Measures frames of both scenes offscreen at ticks spread evenly over one camera\n"
    "revolution, at each grid step and, beside them, traced at every pixel (grid 1).\n"
    "\n"
    "Options:\n";

const char* const usageTail =
    "\n"
    "The table goes to standard output, the progress to standard error: one line kept\n"
    "up to date on a terminal, otherwise a line per finished configuration. The table's\n"
    "bookkeeping share is shown as 0 where timing noise made it negative; the CSV files\n"
    "keep the value measured.\n";

}  // namespace

// Both the parser and the help text read these rows, so an option added here appears in both. A
// row holds the name, the placeholder of its value (nullptr for --quick, which takes none), the
// store function and the help.
const OptionTable<BenchRequest>& benchOptions()
{
    static const OptionTable<BenchRequest> rows = {
        {"--quick", nullptr, storeQuick,
         "512x384 and grid steps 2, 4, 8 only: the programs' start\n"
         "settings and their neighbours, in well under a minute"},
        {"--scene", "LIST", storeList,
         "boxes and/or spheres, comma-separated (default both)"},
        {"--resolution", "LIST", storeList,
         "trace sizes, even sides from 2 to 4096, comma-separated,\n"
         "e.g. 512x384,1920x1080 (default the programs' table, all\n"
         "six rows: 160x120 to 1024x768)"},
        {"--grid", "LIST", storeList,
         "grid steps from 2, 4, 8, 16, 32 (default all); the\n"
         "per-pixel reference (grid 1) is always measured"},
        {"--ticks", "N", storeTicks, "frames per configuration, 1 to 100000 (default 32)"},
        {"--lights", "1|2", storeFrameOption<BenchRequest>, "lights that shade (default 2)"},
        {"--window", "WxH", storeFrameOption<BenchRequest>,
         "client size the frames are drawn at, each side 1 to 4096\n"
         "(default 640x480)"},
        {"--threads", "LIST", storeThreads,
         "sampling threads, 1 to 256 or all (every hardware thread),\n"
         "comma-separated; every configuration is measured at each,\n"
         "and with more than one a table of the speed-ups follows\n"
         "(default 1)"},
        {"--draw", "LIST", storeDraw,
         "mesh and/or image, comma-separated: the drawing paths, each\n"
         "measured in turn (default: the one that suits the\n"
         "renderer, the image where OpenGL draws in software)"},
        {"--csv", "FILE", storeFileName, "one line per configuration: medians and tails"},
        {"--frames", "FILE", storeFileName, "one line per frame"},
        helpOption<BenchRequest>,
        versionOption<BenchRequest>,
    };
    return rows;
}

bool parseBenchArguments(const std::vector<std::string>& arguments, BenchRequest& request,
                         std::string& error)
{
    if (!parseToolOptions("rtbench", benchOptions(), arguments, request, error))
        return false;
    // Compares spellings only, and skips the case where both are empty because neither was given.
    // "a.csv" and "./a.csv" pass here and are refused as one file when openOutputFiles checks the
    // targets; "-" given for both is refused here.
    if (!request.csvPath.empty() && request.csvPath == request.framesPath) {
        error = messageWith(Message::sameFileTwice,
                            {"--csv", "--frames", quotedName(request.csvPath)});
        return false;
    }
    return true;
}

std::string benchHelpText()
{
    return usageHead + optionsHelp(benchOptions()) + usageTail;
}

// Fills only the lists that are still empty, so "--quick --grid 16" measures grid step 16 at the
// start resolution. drawingPaths is left alone: empty still means that --draw was not given, and
// the caller has to choose the path.
void fillDefaults(BenchRequest& request)
{
    if (request.scenes.empty())
        request.scenes = {SceneName::boxes, SceneName::spheres};
    if (request.traceSizes.empty()) {
        if (request.quick)
            request.traceSizes = {resolutionTable[startResolutionIndex]};
        else
            request.traceSizes.assign(resolutionTable, resolutionTable + resolutionCount);
    }
    if (request.gridSteps.empty())
        request.gridSteps = request.quick ? quickGridSteps : allGridSteps;
    if (request.threadCounts.empty())
        request.threadCounts = {1};
}

// An empty path is copied as well, since openOutputFiles takes it as a file not asked for. The
// option names are set for use in its messages.
bool openBenchOutputs(const BenchRequest& request, BenchOutputs& outputs, std::string& error)
{
    outputs.csv.option = "--csv";
    outputs.csv.path = request.csvPath;
    outputs.frames.option = "--frames";
    outputs.frames.path = request.framesPath;
    return openOutputFiles(outputs.all(), error);
}
