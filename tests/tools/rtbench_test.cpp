// rtbench_test.cpp -- rtbench run as a program: its frames are rtshot's frames, its figures
// hang together, --help and --version (the requests it refuses: rtbench_refusals_test)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tools/rtbench/summary.h"
#include "vexlar_version.h"

namespace {

// One CSV line by column name.
using CsvRow = std::map<std::string, std::string>;

// An empty cell between two commas is kept, so "a,,b" gives three cells. Nothing is added after a
// final comma, so "a,b," gives two, and an empty line gives none. Quoting is not interpreted: a
// comma inside quotes would split the cell.
std::vector<std::string> splitCommas(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, ','))
        cells.push_back(cell);
    return cells;
}

// The first line names the columns and each later line becomes a row keyed by those names, in file
// order, which the tests that index rows rely on. A file that cannot be opened, is empty or has a
// header alone gives no rows, so callers check the row count first.
std::vector<CsvRow> readCsv(const std::string& path)
{
    std::ifstream stream(path);
    std::string line;
    std::vector<CsvRow> rows;
    if (!std::getline(stream, line))
        return rows;
    std::vector<std::string> names = splitCommas(line);
    while (std::getline(stream, line)) {
        std::vector<std::string> cells = splitCommas(line);
        // A line with the wrong number of cells fails the test but is still read, as far as both
        // names and cells reach.
        EXPECT_EQ(cells.size(), names.size()) << line;
        CsvRow row;
        for (size_t i = 0; i < names.size() && i < cells.size(); ++i)
            row[names[i]] = cells[i];
        rows.push_back(row);
    }
    return rows;
}

// A missing column is reported and comes back as NaN, which also fails the comparisons made with
// it. The text goes through strtod, so "inf" is read as infinity.
double number(const CsvRow& row, const std::string& name)
{
    auto found = row.find(name);
    EXPECT_NE(found, row.end()) << "no column " << name;
    return found == row.end() ? std::nan("") : std::strtod(found->second.c_str(), nullptr);
}

ToolRun runBench(const std::vector<std::string>& arguments)
{
    return runTool(RTBENCH_PATH, arguments, sourceRoot());
}

// rtshot --stats as name -> value.
std::map<std::string, double> rtshotStats(const CsvRow& frame)
{
    // rtshot takes the resolution as one WxH argument, while the frames file has the two sides in
    // separate columns. A missing column makes at() throw, which fails the test.
    std::string resolution = frame.at("width") + "x" + frame.at("height");
    ToolRun run = runTool(RTSHOT_PATH,
                          {"--scene", frame.at("scene"), "--resolution", resolution, "--grid",
                           frame.at("grid"), "--tick", frame.at("tick"), "--lights",
                           frame.at("lights"), "--stats"},
                          sourceRoot());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::map<std::string, double> stats;
    for (const std::string& line : linesOf(run.out)) {
        // Lines without a colon are passed over. From "name: 12" the key is the text before the
        // colon, and strtod skips the space after it and stops at the first character that is not
        // part of a number.
        size_t colon = line.find(':');
        if (colon != std::string::npos)
            stats[line.substr(0, colon)] = std::strtod(line.c_str() + colon + 1, nullptr);
    }
    return stats;
}

// One quick benchmark of two ticks, shared by the tests that read its outputs.
class QuickBenchmark : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so the benchmark runs once
    // however many tests read it. The tests must therefore leave the folder and the run as they
    // found them: one of them checks the exact list of files.
    static void SetUpTestSuite()
    {
        // The folder comes first, since the command line below is built from its path.
        scratch = new ScratchFolder;
        run = new ToolRun(runBench({"--quick", "--ticks", "2", "--csv", scratch->path + "/c.csv",
                                    "--frames", scratch->path + "/f.csv"}));
    }
    static void TearDownTestSuite()
    {
        delete run;
        delete scratch;
    }
    // Static because GoogleTest makes a new fixture object for each test, and these have to
    // outlive them all.
    static ScratchFolder* scratch;
    static ToolRun* run;
};

// Null until SetUpTestSuite fills them in; static data members need this definition outside the
// class.
ScratchFolder* QuickBenchmark::scratch = nullptr;
ToolRun* QuickBenchmark::run = nullptr;

TEST_F(QuickBenchmark, PrintsATableAndBothFiles)
{
    ASSERT_EQ(run->exitStatus, 0) << run->err;
    // Two header lines, then the reference and grid steps 2, 4 and 8 for each scene.
    std::vector<std::string> lines = linesOf(run->out);
    // Two scenes of four grid steps each, below the two header lines: 10 lines, with the
    // configurations at indices 2 to 9.
    ASSERT_EQ(lines.size(), 2u + 2 * 4) << run->out;
    // rfind with position 0 can match at the very start alone, so this tests a prefix; the timings
    // further along the line change from run to run.
    EXPECT_EQ(lines[2].rfind("boxes    512x384      1", 0), 0u) << lines[2];
    EXPECT_EQ(lines[9].rfind("spheres  512x384      8", 0), 0u) << lines[9];
    // One row for each configuration here, and one for each configuration and tick in the frames
    // file: 8 and 8 * 2 = 16.
    EXPECT_EQ(readCsv(scratch->path + "/c.csv").size(), 8u);
    EXPECT_EQ(readCsv(scratch->path + "/f.csv").size(), 16u);
    // The exact set, so a temporary file left beside the outputs would fail.
    EXPECT_EQ(folderEntries(scratch->path), (std::set<std::string>{"c.csv", "f.csv"}));
}

// Standard error is not a terminal here: a line per finished configuration, in the table's
// order, and nothing else.
TEST_F(QuickBenchmark, ReportsEachFinishedConfigurationOnStandardError)
{
    ASSERT_EQ(run->exitStatus, 0) << run->err;
    // Grid step 1, the reference, is reported as "every pixel". The order is that of the table:
    // all the steps of one scene, then the next scene.
    const char* const names[8] = {
        "boxes 512x384 every pixel",   "boxes 512x384 grid 2",   "boxes 512x384 grid 4",
        "boxes 512x384 grid 8",        "spheres 512x384 every pixel",
        "spheres 512x384 grid 2",      "spheres 512x384 grid 4", "spheres 512x384 grid 8",
    };
    std::vector<std::string> lines = linesOf(run->err);
    ASSERT_EQ(lines.size(), 8u) << run->err;
    for (int n = 1; n <= 8; ++n) {
        const std::string& line = lines[n - 1];
        // For n = 3 this is "rtbench: configuration 3 of 8 done: boxes 512x384 grid 4, 2 frames;
        // ". What follows holds times, so just its fixed words are checked.
        std::string head = "rtbench: configuration " + std::to_string(n) + " of 8 done: " +
                           names[n - 1] + ", 2 frames; ";
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        // An estimate of the remaining time makes sense up to configuration 7; the eighth line
        // gives the total instead.
        EXPECT_NE(line.find(n < 8 ? " so far, about " : "all in "), std::string::npos) << line;
        // A carriage return would mean a progress line redrawn in place, which is of use on a
        // terminal but garbles a log.
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
}

// The benchmark's frames start from the shadow caches of a fresh set-up, so each is the frame
// rtshot draws at that tick, whatever ran before it in the process.
TEST_F(QuickBenchmark, EveryFrameCountsWhatRtshotCountsAtTheSameTick)
{
    ASSERT_EQ(run->exitStatus, 0) << run->err;
    std::vector<CsvRow> frames = readCsv(scratch->path + "/f.csv");
    ASSERT_EQ(frames.size(), 16u);
    // The column in the frames file, then the name rtshot --stats prints for the same count.
    const std::pair<const char*, const char*> counters[] = {
        {"primary_rays", "primaryRays"}, {"rays_total", "raysTotal"},
        {"shadow_rays", "shadowRays"},   {"cache_hits", "shadowCacheHits"},
        {"samples", "samples"},          {"quads", "quads"},
    };
    for (const CsvRow& frame : frames) {
        // Starts rtshot once for each row, 16 runs in all.
        std::map<std::string, double> stats = rtshotStats(frame);
        // The counts are whole numbers, which a double holds exactly at these sizes, so they are
        // compared without a tolerance.
        for (const auto& counter : counters)
            EXPECT_EQ(number(frame, counter.first), stats[counter.second])
                << counter.first << " of " << frame.at("scene") << " grid " << frame.at("grid")
                << " tick " << frame.at("tick");
        EXPECT_EQ(frame.at("replay_matches"), "1");
    }
}

TEST_F(QuickBenchmark, TicksSpreadOverOneRevolutionAndRatiosAreToTheSameTicksReference)
{
    ASSERT_EQ(run->exitStatus, 0) << run->err;
    // Scene and tick are joined without a separator, as in "boxes9425"; the scene names hold no
    // digits, so two pairs cannot give one key.
    std::map<std::string, double> referenceRays;  // by scene and tick
    std::vector<CsvRow> frames = readCsv(scratch->path + "/f.csv");
    for (const CsvRow& frame : frames) {
        // Two ticks split the revolution of 18850 ms in half: 0 and 18850 / 2 = 9425.
        EXPECT_TRUE(frame.at("tick") == "0" || frame.at("tick") == "9425") << frame.at("tick");
        if (frame.at("grid") == "1")
            referenceRays[frame.at("scene") + frame.at("tick")] = number(frame, "rays_total");
    }
    // A second pass, so that every reference is known before a ratio is checked, whatever the
    // order of the rows.
    for (const CsvRow& frame : frames) {
        double reference = referenceRays[frame.at("scene") + frame.at("tick")];
        // A reference missing from the first pass reads as 0 from the map; stopping here keeps it
        // from being a divisor.
        ASSERT_GT(reference, 0.0);
        // The file holds rounded figures, so the ratio worked out again from its columns agrees
        // just to a few digits.
        EXPECT_NEAR(number(frame, "ray_ratio"), number(frame, "rays_total") / reference, 1e-5);
        // A millisecond is 1e6 ns: 50 ms over 200000 rays is 250 ns per ray. The tolerance is a
        // thousandth of the value itself, here 0.25 ns.
        EXPECT_NEAR(number(frame, "ns_per_ray"),
                    number(frame, "sampling_cpu_ms") * 1e6 / number(frame, "rays_total"),
                    1e-3 * number(frame, "ns_per_ray"));
    }
}

TEST_F(QuickBenchmark, ReferenceTracesEveryPixelAndAdaptiveFramesLookAlmostTheSame)
{
    ASSERT_EQ(run->exitStatus, 0) << run->err;
    for (const CsvRow& row : readCsv(scratch->path + "/c.csv")) {
        const std::string what = row.at("scene") + " grid " + row.at("grid");
        EXPECT_EQ(row.at("frames"), "2") << what;
        EXPECT_EQ(row.at("replay_matches"), "1") << what;
        double share = number(row, "share_over_8_p50");
        // Also fails on NaN, which compares false with everything.
        EXPECT_GE(share, 0.0) << what;
        if (row.at("grid") == "1") {
            // One ray for each pixel, 512 * 384 = 196608, in both frames, so the median is that
            // count exactly.
            EXPECT_EQ(number(row, "primary_rays_p50"), 512 * 384) << what;
            // Quads span neighbouring samples, so there is one fewer than samples along each side:
            // 511 * 383 = 195713.
            EXPECT_EQ(number(row, "quads_p90"), 511 * 383) << what;
            // The reference is compared with itself: no error makes the signal-to-noise ratio
            // infinite, and the CSV spells that "inf".
            EXPECT_EQ(row.at("psnr_db_p50"), "inf") << what;
            EXPECT_EQ(share, 0.0) << what;
            // The limits below are for adaptive grids; the reference's ray ratio of 1 would fail
            // the first of them.
            continue;
        }
        EXPECT_LT(number(row, "ray_ratio_p50"), 0.5) << what;
        // Pictures drawn under different display mappings would give about 23 dB and a
        // share of several percent; aligned, the grid's losses are small.
        EXPECT_GT(number(row, "psnr_db_p10"), 35.0) << what;
        EXPECT_LT(share, 0.01) << what;
    }
}

// Beside every frame, what showing a picture of its window costs without tracing: its upload
// is part of it, and the table's floor column is the CSV's median.
TEST_F(QuickBenchmark, EveryFrameHasThePresentationFloorBesideIt)
{
    ASSERT_EQ(run->exitStatus, 0) << run->err;
    for (const CsvRow& frame : readCsv(scratch->path + "/f.csv")) {
        const std::string what = frame.at("scene") + " grid " + frame.at("grid");
        EXPECT_GT(number(frame, "floor_upload_ms"), 0.0) << what;
        EXPECT_GE(number(frame, "floor_ms"), number(frame, "floor_upload_ms")) << what;
        EXPECT_GE(number(frame, "floor_cpu_ms"), 0.0) << what;
    }
    std::vector<std::string> lines = linesOf(run->out);
    ASSERT_GE(lines.size(), 3u);
    const size_t end = lines[0].find(" floor ") + 6;  // the column's values end where its name does
    ASSERT_NE(end, std::string::npos + 6) << lines[0];
    EXPECT_EQ(lines[1].substr(end - 6, 6), "ms p50") << lines[1];
    std::vector<CsvRow> rows = readCsv(scratch->path + "/c.csv");
    ASSERT_EQ(rows.size() + 2, lines.size());
    // The table rounds to hundredths what the CSV holds to six digits.
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_NEAR(std::stod(lines[k + 2].substr(end - 6, 6)), number(rows[k], "floor_ms_p50"),
                    0.0051)
            << lines[k + 2];
}

// A grid step finer than another misses less: over the same frames, the error grows from
// grid 2 to grid 8.
TEST_F(QuickBenchmark, ImageErrorGrowsFromTheFinestToTheCoarsestGrid)
{
    ASSERT_EQ(run->exitStatus, 0) << run->err;
    // Scene, then grid step, then the median ratio in dB, where a higher value means a smaller
    // error.
    std::map<std::string, std::map<int, double>> psnr;
    for (const CsvRow& row : readCsv(scratch->path + "/c.csv"))
        if (row.at("grid") != "1")
            psnr[row.at("scene")][std::atoi(row.at("grid").c_str())] = number(row, "psnr_db_p50");
    for (auto& scene : psnr) {
        // Strictly greater at both steps, so two grids with equal error would fail too.
        EXPECT_GT(scene.second[2], scene.second[4]) << scene.first;
        EXPECT_GT(scene.second[4], scene.second[8]) << scene.first;
    }
}

// Every configuration at each thread count: the same rays whatever the count, a thread column
// in the table and the CSV, and the speed-ups over the fewest threads after the table.
// Both drawing paths in turn: a draw column, the same rays and pictures for each, the fill
// and the upload on the image path alone.
TEST(RtbenchDrawingPaths, MeasuresEachPath)
{
    ScratchFolder scratch;
    ToolRun run = runBench({"--scene", "spheres", "--resolution", "160x120", "--grid", "4",
                            "--ticks", "2", "--draw", "mesh,image", "--csv",
                            scratch.path + "/c.csv"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<CsvRow> rows = readCsv(scratch.path + "/c.csv");
    // The reference and grid 4 for each drawing path: rows 0 and 1 are mesh, rows 2 and 3 image.
    // Hence the + 2 below, which pairs the rows of one grid step.
    ASSERT_EQ(rows.size(), 4u);
    for (int grid = 0; grid < 2; ++grid) {
        const CsvRow& mesh = rows[static_cast<size_t>(grid)];
        const CsvRow& image = rows[static_cast<size_t>(grid) + 2];
        EXPECT_EQ(mesh.at("draw"), "mesh");
        EXPECT_EQ(image.at("draw"), "image");
        // Compared as text, so even the last printed digit must agree: the drawing path may change
        // the times but not what is sampled or how the picture comes out.
        for (const char* same : {"grid", "rays_total_p50", "samples_p50", "quads_p50",
                                 "psnr_db_p50", "share_over_8_p50"})
            EXPECT_EQ(mesh.at(same), image.at(same)) << same;
        // The mesh path has no image to fill or upload, so both medians must be exactly 0, not
        // merely small.
        EXPECT_EQ(std::stod(mesh.at("fill_ms_p50")), 0.0);
        EXPECT_EQ(std::stod(mesh.at("upload_ms_p50")), 0.0);
        EXPECT_GT(std::stod(image.at("fill_ms_p50")), 0.0);
        EXPECT_GT(std::stod(image.at("upload_ms_p50")), 0.0);
        EXPECT_GT(std::stod(image.at("draw_ms_p50")), 0.0);
    }
    std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u + 4u) << run.out;
    EXPECT_EQ(lines[2].rfind("spheres  160x120      1    1  mesh", 0), 0u) << lines[2];
    EXPECT_EQ(lines[4].rfind("spheres  160x120      1    1 image", 0), 0u) << lines[4];
}

// Checks that the thread count changes the times alone, and that a second table with the speed-ups
// follows the first when more than one count is measured.
TEST(RtbenchThreads, MeasuresEveryCountAndTheirSpeedUps)
{
    ScratchFolder scratch;
    ToolRun run = runBench({"--scene", "boxes", "--resolution", "160x120", "--grid", "8",
                            "--ticks", "2", "--threads", "1,3", "--csv",
                            scratch.path + "/c.csv"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<CsvRow> rows = readCsv(scratch.path + "/c.csv");
    ASSERT_EQ(rows.size(), 4u);
    // A scene and resolution at each thread count in turn: the reference and grid 8 on one
    // thread, then on three.
    for (int grid = 0; grid < 2; ++grid) {
        const CsvRow& one = rows[static_cast<size_t>(grid)];
        const CsvRow& three = rows[static_cast<size_t>(grid) + 2];
        EXPECT_EQ(one.at("threads"), "1");
        EXPECT_EQ(three.at("threads"), "3");
        EXPECT_EQ(one.at("grid"), three.at("grid"));
        // These counts must not depend on how the work is divided among threads; they are compared
        // as text between the rows of one grid step.
        for (const char* count : {"rays_total_p50", "primary_rays_p50", "shadow_rays_p50",
                                  "samples_p50", "quads_p50", "psnr_db_p50"})
            EXPECT_EQ(one.at(count), three.at(count)) << count;
        EXPECT_EQ(three.at("replay_matches"), "1");
    }
    std::vector<std::string> lines = linesOf(run.out);
    // Two header lines and four rows, one line between the tables, then two header lines and four
    // rows: 13 lines. The second table thus starts at index 7 and its rows at index 9.
    ASSERT_EQ(lines.size(), 2u + 4u + 1u + 2u + 4u) << run.out;
    EXPECT_EQ(lines[4].rfind("boxes    160x120      1    3", 0), 0u) << lines[4];
    EXPECT_EQ(lines[7].rfind("scene    trace     grid threads", 0), 0u) << lines[7];
    EXPECT_EQ(lines[9].rfind("boxes    160x120      1       1", 0), 0u) << lines[9];
    // The fewest threads are their own base, so the row for one thread shows a speed-up of 1.00
    // and full efficiency.
    EXPECT_NE(lines[9].find("1.00x       100%"), std::string::npos) << lines[9];
    EXPECT_EQ(lines[12].rfind("boxes    160x120      8       3", 0), 0u) << lines[12];
}

// Any size a program traces at: each measured with its per-pixel reference, the replay of its
// rays matching, its width and height in the CSV.
TEST(RtbenchSizes, MeasuresSizesOffTheTable)
{
    ScratchFolder scratch;
    ToolRun run = runBench({"--scene", "spheres", "--resolution", "4096x6,6x4096", "--grid",
                            "2", "--ticks", "1", "--csv", scratch.path + "/c.csv"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<CsvRow> rows = readCsv(scratch.path + "/c.csv");
    ASSERT_EQ(rows.size(), 4u);
    const char* sizes[][2] = {{"4096", "6"}, {"6", "4096"}};
    for (size_t k = 0; k < rows.size(); ++k) {
        const CsvRow& row = rows[k];
        EXPECT_EQ(row.at("width"), sizes[k / 2][0]);
        EXPECT_EQ(row.at("height"), sizes[k / 2][1]);
        EXPECT_EQ(row.at("grid"), k % 2 == 0 ? "1" : "2");
        EXPECT_EQ(row.at("replay_matches"), "1");
        EXPECT_EQ(std::stod(row.at("primary_rays_p50")) > 0.0, true);
    }
    // Every pixel traced once for the reference.
    EXPECT_EQ(std::stod(rows[0].at("primary_rays_p50")), 4096.0 * 6);
    std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u + 4u) << run.out;
    EXPECT_EQ(lines[2].rfind("spheres  4096x6       1", 0), 0u) << lines[2];
}

TEST(RtbenchTicks, FourTicksQuarterTheRevolution)
{
    ScratchFolder scratch;
    ToolRun run = runBench({"--scene", "boxes", "--resolution", "160x120", "--grid", "32",
                            "--ticks", "4", "--frames", scratch.path + "/f.csv"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> ticks;
    // The reference is measured at the same ticks, so taking the rows of one grid step lists each
    // tick once.
    for (const CsvRow& frame : readCsv(scratch.path + "/f.csv"))
        if (frame.at("grid") == "32")
            ticks.push_back(frame.at("tick"));
    // 18850 ms / 4, rounded half away from zero.
    EXPECT_EQ(ticks, (std::vector<std::string>{"0", "4713", "9425", "14138"}));
}

// An option added to the program has to be added to this list by hand to be covered.
TEST(RtbenchHelp, NamesEveryOption)
{
    ToolRun run = runBench({"--help"});
    EXPECT_EQ(run.exitStatus, 0);
    for (const char* option : {"--quick", "--scene", "--resolution", "--grid", "--ticks",
                               "--lights", "--window", "--threads", "--csv", "--frames",
                               "--draw", "--version"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run.out.rfind("Usage: rtbench [OPTION]...\n", 0), 0u);
}

// The whole output is compared, so an extra line or a missing newline fails as well as a wrong
// number.
TEST(RtbenchHelp, VersionIsTheProjectsOwn)
{
    ToolRun run = runBench({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, std::string("rtbench (Vexlar) ") + vexlarVersion + "\n");
}

TEST(RtbenchPercentile, InterpolatesBetweenRanksAndKeepsInfinities)
{
    // The input need not be sorted. Sorted it is 1, 2, 3, 4; the rank is 0.5 * 3 = 1.5, halfway
    // between 2 and 3.
    EXPECT_EQ(percentile({4.0, 1.0, 3.0, 2.0}, 50.0), 2.5);
    // Rank 0.9 * 3 = 2.7, so 3 + 0.7 * (4 - 3) = 3.7, compared with a tolerance because 0.7 has no
    // exact binary form.
    EXPECT_DOUBLE_EQ(percentile({4.0, 1.0, 3.0, 2.0}, 90.0), 3.7);
    EXPECT_EQ(percentile({7.0}, 90.0), 7.0);
    EXPECT_EQ(percentile({1.0, 2.0, 3.0}, 0.0), 1.0);
    EXPECT_EQ(percentile({1.0, 2.0, 3.0}, 100.0), 3.0);
    const double inf = std::numeric_limits<double>::infinity();
    // Rank 1 falls exactly on an infinity. Plain interpolation would work out inf - inf, which is
    // NaN; perfect frames have an infinite ratio, so this case does occur.
    EXPECT_EQ(percentile({inf, inf, 5.0}, 50.0), inf);
    // Sorted 1, 5, inf: the rank is exactly 1, and a weight of 0 times the infinity above it must
    // not turn the 5 into NaN.
    EXPECT_EQ(percentile({inf, 1.0, 5.0}, 50.0), 5.0);
    // No values have no percentile, and NaN says so where 0 would look like a measurement.
    EXPECT_TRUE(std::isnan(percentile({}, 50.0)));
}

// The table's bookkeeping share: a median that timing noise made negative is shown as 0, and
// the CSV keeps the value measured.
Configuration configurationWithBookkeeping(double samplingMs, double raysAloneMs)
{
    Configuration c;
    c.scene = "spheres";
    c.width = 512;
    c.height = 384;
    c.gridStep = 1;
    c.windowWidth = 640;
    c.windowHeight = 480;
    FrameFigures frame;
    frame.rays.raysTotal = 1000;
    frame.times.samplingCpuMs = samplingMs;
    frame.raysAloneCpuMs = raysAloneMs;
    frame.replayMatches = true;
    // Three equal frames, so every median is the value of the one frame and timing plays no part.
    c.frames = {frame, frame, frame};
    return c;
}

std::string tableRow(const Configuration& c)
{
    // A temporary file because printTableRow writes to a FILE*; it is removed when closed.
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return "";
    printTableRow(file, c);
    // A stream that was written must be repositioned before it is read, and the row starts at the
    // beginning.
    std::rewind(file);
    char text[512] = {};
    // One byte less than the buffer, so at most 511 characters of the row are kept.
    size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    return std::string(text, got);
}

TEST(RtbenchTable, ShowsANegativeBookkeepingShareAsZeroAndTheCsvKeepsIt)
{
    // Rays alone 2 % slower than the whole sampling: a share of -2 %.
    Configuration noisy = configurationWithBookkeeping(50.0, 51.0);
    std::string row = tableRow(noisy);
    // The spaces around the figure matter: without them "20.0%" or "-0.0%" would also match.
    EXPECT_NE(row.find(" 0.0% "), std::string::npos) << row;
    EXPECT_EQ(row.find("-2.0%"), std::string::npos) << row;
    // The value is looked up by its column name, so the test holds when columns are moved or
    // added.
    std::vector<std::string> names = splitCommas(summaryCsvHeader());
    std::vector<std::string> values = splitCommas(summaryCsvRow(noisy));
    ASSERT_EQ(names.size(), values.size());
    // Counts the matches, since a renamed column would otherwise skip the check in the loop and
    // pass unnoticed.
    int found = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == "bookkeeping_share_p50") {
            EXPECT_EQ(values[i], "-0.02");
            ++found;
        }
    EXPECT_EQ(found, 1);

    // A real share is shown as it is.
    std::string kept = tableRow(configurationWithBookkeeping(50.0, 40.0));
    // (50 - 40) / 50 = 20 %: the part of the sampling time not spent on the rays themselves.
    EXPECT_NE(kept.find(" 20.0% "), std::string::npos) << kept;
}

}  // namespace
