// summary.cpp -- percentiles over a configuration's frames, the table and the CSV lines
#include "rtbench/summary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Turns the frames measured for each configuration into percentiles and writes them as CSV lines,
// an aligned table and a thread-scaling table. A single list of metrics drives both CSV forms:
// headers and rows walk it in the same order, so names and values stay in step. The two tables
// look their metrics up in that list by name instead. Whichever way a metric is chosen, its values
// are collected from the frames and handed to percentile(), which sorts its own copy and
// interpolates. Nothing is kept between calls, so every printed figure is computed afresh from the
// configuration passed in.
constexpr double median = 50.0;
constexpr double upperTail = 90.0;
// For PSNR a high value is good, so its bad tail is the low end.
constexpr double lowerTail = 10.0;

// One measured quantity: its CSV column name and the function that reads or derives it from a
// frame. The function is a plain pointer, so the list's lambdas must capture nothing.
struct Metric {
    const char* name;
    double tail;  // the second percentile shown beside the median
    double (*value)(const FrameFigures&);
};

// 1.5 ms of sampling CPU time over 30000 rays gives 1.5 * 1e6 / 30000 = 50 ns. The product is a
// double before the division, so the ray count does not cause integer division. A frame without
// rays has no cost per ray and yields not-a-number.
double nanosecondsPerRay(const FrameFigures& f)
{
    return f.rays.raysTotal > 0 ? f.times.samplingCpuMs * 1e6 / f.rays.raysTotal
                           : std::numeric_limits<double>::quiet_NaN();
}

// The share of the sampling time not spent tracing: store, subdivision, interpolation,
// per-frame preparation.
double bookkeepingShare(const FrameFigures& f)
{
    // With 10 ms of sampling of which the rays alone take 8 ms, the share is (10 - 8) / 10 = 0.2.
    // The result is a fraction; the table multiplies it by 100.
    return f.times.samplingCpuMs > 0.0
               ? (f.times.samplingCpuMs - f.raysAloneCpuMs) / f.times.samplingCpuMs
               : std::numeric_limits<double>::quiet_NaN();
}

// The order here is the column order of both CSV files, so inserting or moving an entry shifts
// columns for whoever reads them by position. The tables find entries by the name string, so
// renaming one means changing the matching at() calls too.
const Metric metrics[] = {
    {"primary_rays", upperTail, [](const FrameFigures& f) { return double(f.rays.primaryRays); }},
    {"rays_total", upperTail, [](const FrameFigures& f) { return double(f.rays.raysTotal); }},
    {"shadow_rays", upperTail, [](const FrameFigures& f) { return double(f.rays.shadowRays); }},
    {"cache_hits", upperTail, [](const FrameFigures& f) { return double(f.rays.shadowCacheHits); }},
    {"samples", upperTail, [](const FrameFigures& f) { return double(f.samples); }},
    {"quads", upperTail, [](const FrameFigures& f) { return double(f.quads); }},
    {"sampling_cpu_ms", upperTail, [](const FrameFigures& f) { return f.times.samplingCpuMs; }},
    {"sampling_wall_ms", upperTail, [](const FrameFigures& f) { return f.times.samplingMs; }},
    {"rays_alone_cpu_ms", upperTail, [](const FrameFigures& f) { return f.raysAloneCpuMs; }},
    {"bookkeeping_share", upperTail, bookkeepingShare},
    {"drawing_ms", upperTail, [](const FrameFigures& f) { return f.times.drawingMs; }},
    {"fill_ms", upperTail, [](const FrameFigures& f) { return f.times.fillMs; }},
    {"upload_ms", upperTail, [](const FrameFigures& f) { return f.times.uploadMs; }},
    {"draw_ms", upperTail, [](const FrameFigures& f) { return f.times.drawMs; }},
    {"frame_ms", upperTail, [](const FrameFigures& f) { return f.times.frameMs; }},
    {"floor_ms", upperTail, [](const FrameFigures& f) { return f.floor.wholeMs; }},
    {"floor_upload_ms", upperTail, [](const FrameFigures& f) { return f.floor.uploadMs; }},
    {"floor_cpu_ms", upperTail, [](const FrameFigures& f) { return f.floor.cpuMs; }},
    {"ns_per_ray", upperTail, nanosecondsPerRay},
    {"ray_ratio", upperTail, [](const FrameFigures& f) { return f.rayRatio; }},
    {"sampling_ratio", upperTail, [](const FrameFigures& f) { return f.samplingRatio; }},
    {"psnr_db", lowerTail, [](const FrameFigures& f) { return f.psnr; }},
    {"share_over_8", upperTail, [](const FrameFigures& f) { return f.shareOverThreshold; }},
};

// Linear search by name. A name that matches no entry yields the first metric, primary_rays,
// without any message, so names given to at() must be spelled exactly as in the list.
const Metric& metricNamed(const std::string& name)
{
    for (const Metric& metric : metrics)
        if (name == metric.name)
            return metric;
    return metrics[0];
}

// One value per frame, in frame order; a configuration without frames gives an empty list, which
// percentile() turns into not-a-number.
std::vector<double> valuesOf(const Configuration& configuration, const Metric& metric)
{
    std::vector<double> values;
    for (const FrameFigures& frame : configuration.frames)
        values.push_back(metric.value(frame));
    return values;
}

// Shorthand for the tables. Each call gathers and sorts the values again, which is why the CSV
// row, needing two percentiles of every metric, keeps the list from valuesOf() instead.
double at(const Configuration& configuration, const char* name, double p)
{
    return percentile(valuesOf(configuration, metricNamed(name)), p);
}

// True as well for a configuration without frames, since no frame contradicts it.
bool allReplaysMatch(const Configuration& configuration)
{
    for (const FrameFigures& frame : configuration.frames)
        if (!frame.replayMatches)
            return false;
    return true;
}

// An infinite value comes out as the bare word whatever the pattern holds, so "%.3f%%" gives "inf"
// without a percent sign. The pattern must take exactly one double.
std::string format(const char* pattern, double value)
{
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char text[64];
    // The size bound cuts longer text at 63 characters plus the terminator.
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string resolutionText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The values must stay in the order of configurationHeader, which names them. The trace size fills
// two columns while the window size is one, such as "1280x720".
std::string configurationColumns(const Configuration& c)
{
    return c.scene + "," + std::to_string(c.width) + "," + std::to_string(c.height) + "," +
           std::to_string(c.gridStep) + "," + std::to_string(c.lights) + "," +
           resolutionText(c.windowWidth, c.windowHeight) + "," + std::to_string(c.threads) + "," +
           c.draw;
}

const char* const configurationHeader = "scene,width,height,grid,lights,window,threads,draw";

// The median bookkeeping share as the table shows it. When the sampler's own work is a small
// part of the frame, timing noise can make the rays traced alone take longer than inside the
// frame, and the share negative: the table shows 0 then, the CSV files the measured value.
double shownBookkeepingShare(const Configuration& c)
{
    // The clamp acts on the median, not on single frames, so negative frames still pull the median
    // down. Not-a-number fails the comparison and passes through unchanged.
    double share = at(c, "bookkeeping_share", median);
    return share < 0.0 ? 0.0 : share;
}

}  // namespace

// The list is taken by value, so sorting leaves the caller's copy in its own order. For 10, 20,
// 30, 40 and p = 90 the position is 0.9 * 3 = 2.7, between ranks 2 and 3, and the result is 30 +
// 0.7 * 10 = 37.
double percentile(std::vector<double> values, double p)
{
    // This must come before the position is computed: size() is unsigned, and size() - 1 on an
    // empty list would wrap to a huge number.
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    double position = p / 100.0 * static_cast<double>(values.size() - 1);
    size_t below = static_cast<size_t>(std::floor(position));
    // At p = 100 the position is the last rank, and the limit keeps the upper neighbour inside the
    // list.
    size_t above = std::min(below + 1, values.size() - 1);
    double fraction = position - static_cast<double>(below);
    // Exact ranks and equal neighbours need no arithmetic, which also keeps infinities whole.
    if (fraction == 0.0 || values[below] == values[above])
        return values[below];
    // Two equal infinities would give not-a-number here, as their difference is undefined; the
    // test above returns them first.
    return values[below] + fraction * (values[above] - values[below]);
}

std::string summaryCsvHeader()
{
    std::string header = std::string(configurationHeader) + ",frames,replay_matches";
    for (const Metric& metric : metrics) {
        header += std::string(",") + metric.name + "_p50";
        // Only the exact value of lowerTail gets "_p10"; any other tail is labelled "_p90". A
        // metric with a third kind of tail would need its own suffix here.
        header += std::string(",") + metric.name + (metric.tail == lowerTail ? "_p10" : "_p90");
    }
    return header + "\n";
}

// Follows summaryCsvHeader() column for column: the settings, the frame count, the replay flag as
// 1 or 0, then the median and tail of each metric.
std::string summaryCsvRow(const Configuration& configuration)
{
    std::string row = configurationColumns(configuration) + "," +
                      std::to_string(configuration.frames.size()) + "," +
                      (allReplaysMatch(configuration) ? "1" : "0");
    for (const Metric& metric : metrics) {
        std::vector<double> values = valuesOf(configuration, metric);
        row += "," + format("%.6g", percentile(values, median));
        row += "," + format("%.6g", percentile(values, metric.tail));
    }
    return row + "\n";
}

std::string framesCsvHeader()
{
    std::string header = std::string(configurationHeader) + ",tick,replay_matches";
    for (const Metric& metric : metrics)
        header += std::string(",") + metric.name;
    return header + "\n";
}

// Gives one newline-ended line per frame with the measured values themselves, so names in
// framesCsvHeader() carry no percentile suffix. Without frames the text is empty.
std::string framesCsvRows(const Configuration& configuration)
{
    std::string rows;
    for (const FrameFigures& frame : configuration.frames) {
        rows += configurationColumns(configuration) + "," + std::to_string(frame.tick) + "," +
                (frame.replayMatches ? "1" : "0");
        for (const Metric& metric : metrics)
            rows += "," + format("%.6g", metric.value(frame));
        rows += "\n";
    }
    return rows;
}

namespace {

// A column of the table: the two lines of its heading, its width, and whether its values
// stand at its left (else at its right).
struct TableColumn {
    const char* top;
    const char* bottom;
    int width;
    bool left;
};

// The cells built in printTableRow() follow this order and number; a column added, removed or
// moved here needs the same change there. Widths are minimums.
const TableColumn tableColumns[] = {
    {"scene", "", 8, true},
    {"trace", "", 9, true},
    {"grid", "", 4, false},
    {"thr", "", 4, false},
    {"draw", "", 5, false},
    {"rays", "p50", 9, false},
    {"rays/", "ref", 7, false},
    {"sampling ms", "p50 / p90", 17, false},
    {"time/", "ref", 7, false},
    {"ns/", "ray", 6, false},
    {"books", "keep", 6, false},
    {"drawing ms", "p50 / p90", 15, false},
    {"fill", "ms p50", 6, false},
    {"upload", "ms p50", 6, false},
    {"draw", "ms p50", 6, false},
    {"frame", "ms p50", 8, false},
    {"floor", "ms p50", 6, false},
    {"quads", "p50", 8, false},
    {"PSNR dB", "p50/p10", 8, false},
    {">8/255", "p50", 7, false},
};

// One line of the table: each cell padded to its column's width, a space between columns.
void printCells(std::FILE* stream, const std::vector<std::string>& cells)
{
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Cells are matched to columns by position, so there may be no more cells than entries in
        // tableColumns.
        const TableColumn& column = tableColumns[i];
        // Taking the larger of width and cell length keeps the unsigned subtraction from wrapping.
        // A cell longer than its column gets no padding and pushes the rest of the line right.
        std::string padding(std::max<size_t>(column.width, cells[i].size()) - cells[i].size(),
                            ' ');
        line += (i > 0 ? " " : "") + (column.left ? cells[i] + padding : padding + cells[i]);
    }
    // The line goes in as an argument, not as the format, because cells contain percent signs. No
    // newline is written, so a caller can still add to the line.
    std::fprintf(stream, "%s", line.c_str());
}

}  // namespace

std::vector<std::string> tableColumnNames()
{
    std::vector<std::string> names;
    for (const TableColumn& column : tableColumns) {
        std::string top = column.top;
        // A heading ending in a slash joins its second line directly, "ns/" and "ray" becoming
        // "ns/ray"; one with an empty second line gets no trailing space. back() requires a
        // non-empty top.
        std::string gap = top.back() == '/' || *column.bottom == '\0' ? "" : " ";
        names.push_back(top + gap + column.bottom);
    }
    return names;
}

void printTableHeader(std::FILE* stream)
{
    std::vector<std::string> tops;
    std::vector<std::string> bottoms;
    for (const TableColumn& column : tableColumns) {
        tops.push_back(column.top);
        bottoms.push_back(column.bottom);
    }
    printCells(stream, tops);
    std::fprintf(stream, "\n");
    printCells(stream, bottoms);
    std::fprintf(stream, "\n");
}

void printTableRow(std::FILE* stream, const Configuration& c)
{
    // Grid step 1 is the reference that the ratio, PSNR and threshold columns compare against, so
    // its own row shows "-" there.
    const bool reference = c.gridStep == 1;
    std::string ratio = reference ? "-" : format("%.4f", at(c, "ray_ratio", median));
    std::string timeRatio = reference ? "-" : format("%.4f", at(c, "sampling_ratio", median));
    std::string psnr = reference ? "-"
                                 : format("%.1f", at(c, "psnr_db", median)) + "/" +
                                       format("%.1f", at(c, "psnr_db", lowerTail));
    std::string share =
        reference ? "-" : format("%.3f%%", 100.0 * at(c, "share_over_8", median));
    std::string sampling = format("%.3f", at(c, "sampling_cpu_ms", median)) + " / " +
                           format("%.3f", at(c, "sampling_cpu_ms", upperTail));
    std::string drawing = format("%.2f", at(c, "drawing_ms", median)) + " / " +
                          format("%.2f", at(c, "drawing_ms", upperTail));
    std::string books = format("%.1f%%", 100.0 * shownBookkeepingShare(c));
    printCells(stream, {c.scene, resolutionText(c.width, c.height), std::to_string(c.gridStep),
                        std::to_string(c.threads), c.draw,
                        format("%.0f", at(c, "rays_total", median)), ratio, sampling, timeRatio,
                        format("%.1f", at(c, "ns_per_ray", median)), books, drawing,
                        format("%.2f", at(c, "fill_ms", median)),
                        format("%.2f", at(c, "upload_ms", median)),
                        format("%.2f", at(c, "draw_ms", median)),
                        format("%.2f", at(c, "frame_ms", median)),
                        format("%.2f", at(c, "floor_ms", median)),
                        format("%.0f", at(c, "quads", median)), psnr, share});
    std::fprintf(stream, "%s\n", allReplaysMatch(c) ? "" : "  (replay differs)");
    // Pushes the finished row out at once, even when the stream is buffered.
    std::fflush(stream);
}

namespace {

// Compares every setting except the thread count, the one thing that varies within a group of the
// scaling table.
bool sameSettings(const Configuration& a, const Configuration& b)
{
    return a.scene == b.scene && a.width == b.width && a.height == b.height &&
           a.gridStep == b.gridStep && a.lights == b.lights && a.windowWidth == b.windowWidth &&
           a.windowHeight == b.windowHeight && a.draw == b.draw;
}

}  // namespace

void printScalingTable(std::FILE* stream, const std::vector<Configuration>& configurations)
{
    std::fprintf(stream, "\n%-8s %-9s %4s %7s %5s %11s %8s %10s %8s %9s\n", "scene", "trace",
                 "grid", "threads", "draw", "sampling", "speed-up", "efficiency", "frame",
                 "sampling/");
    std::fprintf(stream, "%-8s %-9s %4s %7s %5s %11s %8s %10s %8s %9s\n", "", "", "", "", "",
                 "wall ms p50", "", "", "ms p50", "frame");
    // Marks configurations already printed in a group, so each appears once and groups come in
    // order of their first member.
    std::vector<bool> shown(configurations.size(), false);
    for (size_t i = 0; i < configurations.size(); ++i) {
        if (shown[i])
            continue;
        // The rows of these settings, fewest threads first.
        std::vector<const Configuration*> rows;
        // Starting at i is enough, since everything before it is already shown. Configuration i
        // matches itself, so rows is never empty and front() below is valid.
        for (size_t j = i; j < configurations.size(); ++j)
            if (!shown[j] && sameSettings(configurations[i], configurations[j])) {
                rows.push_back(&configurations[j]);
                shown[j] = true;
            }
        std::sort(rows.begin(), rows.end(), [](const Configuration* a, const Configuration* b) {
            return a->threads < b->threads;
        });
        const Configuration& base = *rows.front();
        const double baseMs = at(base, "sampling_wall_ms", median);
        for (const Configuration* c : rows) {
            const double ms = at(*c, "sampling_wall_ms", median);
            const double speedUp = baseMs / ms;
            // Scales by the base's own thread count, which need not be one. If 2 threads take 20
            // ms and 8 take 8 ms, the speed-up is 2.5 and the efficiency 2.5 * 2 / 8 = 62.5%.
            const double efficiency = speedUp * base.threads / c->threads;
            const double frameMs = at(*c, "frame_ms", median);
            std::fprintf(stream, "%-8s %-9s %4d %7d %5s %11.3f %7.2fx %9.0f%% %8.2f %8.0f%%\n",
                         c->scene.c_str(), resolutionText(c->width, c->height).c_str(),
                         c->gridStep, c->threads, c->draw.c_str(), ms, speedUp,
                         100.0 * efficiency, frameMs, 100.0 * ms / frameMs);
        }
    }
    std::fflush(stream);
}
