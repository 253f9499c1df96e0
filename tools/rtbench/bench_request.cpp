// bench_request.cpp -- what rtbench is asked for: its command line, what was not given, and
// the files it is to write
#include "rtbench/bench_request.h"

#include <cstddef>

#include "common/output_target.h"

namespace {

// Turns the command line into a BenchRequest, completes it and opens the files it names. Parsing
// only records what was given, so a list still empty afterwards means its option was absent, and
// fillDefaults relies on that. List options are split, parsed item by item and added once, so a
// repeated option extends its list while a repeated value is dropped. Parsing stops at the first
// bad argument and leaves the request partly filled.
const std::vector<int> allGridSteps = {2, 4, 8, 16, 32};
const std::vector<int> quickGridSteps = {2, 4, 8};
constexpr int maxTickCount = 100000;

// Empty items are kept: "2,,4" gives "2", "" and "4", and an empty text gives one empty item. The
// result is therefore never empty, and a stray comma reaches the item's parser instead of
// vanishing.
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
        start = comma + 1;
    }
}

// Keeps the order of first mention, which is the order of measuring: 8,2,8 becomes 8,2. A
// duplicate left in would measure the same configurations twice.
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
    // The step is tested only once parseCount has succeeded. The reference must stay out of the
    // list because measureResolution puts it in front of the list itself.
    if (!parseCount(item, step) || step == referenceGridStep || !allowedGridStep(step)) {
        error = "--grid \"" + item + "\": the grid step is 2, 4, 8, 16 or 32; the per-pixel "
                "reference (grid 1) is always measured";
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
            // Turned into a number before addOnce, so on a machine with 8 hardware threads "8,all"
            // gives a single 8.
            count = hardwareThreadCount();
        } else if (!parseThreadCount(item.c_str(), count)) {
            error = "--threads \"" + value + "\": " + threadCountRule + ", or all";
            return false;
        }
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
            error = "--draw \"" + value + "\": " + drawingPathRule;
            return false;
        }
        addOnce(paths, path);
    }
    return true;
}

// Each item of a list option through the shared frame option of the same name, so that the
// values and their messages are rtshot's; grid steps have rtbench's own rule.
bool parseList(const std::string& name, const std::string& value, BenchRequest& request,
               std::string& error)
{
    for (const std::string& item : splitList(value)) {
        // A scratch request for each item: only the field belonging to the option is copied out,
        // and request.frame stays untouched.
        FrameRequest parsed;
        if (name == "--grid") {
            if (!parseBenchGridStep(item, parsed.gridStep, error))
                return false;
        } else if (parseFrameOption(name, item, parsed, error) != OptionResult::accepted) {
            return false;
        }
        if (name == "--scene") {
            addOnce(request.scenes, parsed.scene);
        } else if (name == "--resolution") {
            addOnce(request.resolutionIndices, parsed.resolutionIndex);
        } else {
            // Only --grid is left here, since parseBenchArguments sends no names but these three.
            addOnce(request.gridSteps, parsed.gridStep);
        }
    }
    return true;
}

}  // namespace

bool parseBenchArguments(const std::vector<std::string>& arguments, BenchRequest& request,
                         std::string& error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--quick") {
            request.quick = true;
            continue;
        }
        // Parsing goes on after --help or --version, so a bad argument later in the line still
        // fails.
        if (takeInformationOption(name, request.help, request.version))
            continue;
        // Keep in step with the branches below: a name added only here would fall through to
        // parseList.
        bool takesValue = name == "--scene" || name == "--resolution" || name == "--grid" ||
                          name == "--ticks" || name == "--lights" || name == "--window" ||
                          name == "--threads" || name == "--csv" || name == "--frames" ||
                          name == "--draw";
        if (!takesValue) {
            error = "unknown option \"" + name + "\" (see rtbench --help)";
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = name + " needs a value";
            return false;
        }
        const std::string& value = arguments[++i];
        if (name == "--csv" || name == "--frames") {
            // An empty path stands for a file that was not asked for, so an empty value would
            // silently drop the output.
            if (value.empty()) {
                error = name + " needs a file name, not an empty one";
                return false;
            }
            (name == "--csv" ? request.csvPath : request.framesPath) = value;
        } else if (name == "--ticks") {
            if (!parseCountFromTo(value, 1, maxTickCount, request.tickCount)) {
                error = "--ticks \"" + value + "\": the tick count is 1 to " +
                        std::to_string(maxTickCount);
                return false;
            }
        } else if (name == "--threads") {
            if (!parseThreadList(value, request.threadCounts, error))
                return false;
        } else if (name == "--draw") {
            if (!parseDrawingList(value, request.drawingPaths, error))
                return false;
        } else if (name == "--lights" || name == "--window") {
            if (parseFrameOption(name, value, request.frame, error) != OptionResult::accepted)
                return false;
        } else if (!parseList(name, value, request, error)) {
            return false;
        }
    }
    // Checked after the loop because the two options may come in either order. Without the test
    // for empty, leaving out both would count as a clash. Only spellings are compared: "a.csv" and
    // "./a.csv" pass here.
    if (!request.csvPath.empty() && request.csvPath == request.framesPath) {
        error = "--csv and --frames name the same file " + quotedName(request.csvPath);
        return false;
    }
    return true;
}

// Call after parsing, when --quick is known wherever it stood. It only affects lists left empty:
// --quick --grid 16 measures step 16 at the start resolution. An empty drawingPaths is left alone,
// since main.cpp takes it as a request for the automatic path.
void fillDefaults(BenchRequest& request)
{
    if (request.scenes.empty())
        request.scenes = {SceneName::boxes, SceneName::spheres};
    // Must not stay empty: runBenchmark opens each scene with the first entry.
    if (request.resolutionIndices.empty()) {
        if (request.quick)
            request.resolutionIndices = {startResolutionIndex};
        else
            for (int i = 0; i < resolutionCount; ++i)
                request.resolutionIndices.push_back(i);
    }
    if (request.gridSteps.empty())
        request.gridSteps = request.quick ? quickGridSteps : allGridSteps;
    if (request.threadCounts.empty())
        request.threadCounts = {1};
}

// all() gives pointers to the two members, so outputs has to stay in place until its files are
// published or discarded.
bool openBenchOutputs(const BenchRequest& request, BenchOutputs& outputs, std::string& error)
{
    outputs.csv.option = "--csv";
    outputs.csv.path = request.csvPath;
    outputs.frames.option = "--frames";
    outputs.frames.path = request.framesPath;
    return openOutputFiles(outputs.all(), error);
}
