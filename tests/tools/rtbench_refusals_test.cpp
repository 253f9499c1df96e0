// rtbench_refusals_test.cpp -- every request rtbench must refuse, against its option parser
// and output checks in-process, and a few of them as the program: one line naming the
// problem, status 2, and nothing written
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/refusals.h"
#include "tools/common/output_file.h"
#include "tools/rtbench/bench_request.h"
#include "tools/rtshot/shot_request.h"

namespace {

using Args = std::vector<std::string>;

// rtbench's verdict as its main function reaches it, up to the first frame.
bool rtbenchTakes(const std::vector<std::string>& arguments, std::string& error)
{
    // The checks run in a fixed order: parse, fill in defaults, open outputs. The first failure
    // returns at once with its own text in error, so a request with a bad option and an unwritable
    // file is refused for the option.
    BenchRequest request;
    if (!parseBenchArguments(arguments, request, error))
        return false;
    // Help and version requests count as taken and leave before any output is opened, so they need
    // no usable file names.
    if (request.help || request.version)
        return true;
    fillDefaults(request);
    BenchOutputs outputs;
    // Past the parser, this is the last place a request can be refused; a table row that gets
    // through here comes back as taken and fails its test.
    if (!openBenchOutputs(request, outputs, error))
        return false;
    // Reached only when the outputs were opened. If openBenchOutputs fails, nothing is discarded
    // here, so a CSV it opened before the frames file failed has to be cleaned up by
    // openBenchOutputs itself; the rows with frames in a missing folder beside a CSV depend on
    // that.
    discardOutputFiles(outputs.all());
    return true;
}

// A run of a few seconds, were the request taken.
Args quick(const Args& rest)
{
    // The short run comes first and the case's own options follow, so an option can appear twice:
    // quick({"--ticks", "0"}) gives --quick --ticks 1 --ticks 0, and the later value must still be
    // refused by name.
    Args all = {"--quick", "--ticks", "1"};
    // Appending keeps the case's last argument last, which the missing-value rows need: with
    // anything after a trailing --scene, that word would be read as its value.
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// An output named "CSV" before the rest.
Args withCsv(const Args& rest)
{
    // The literal CSV is also spelled out in both_outputs_one_name_after_the_csv, which passes
    // --frames CSV to collide with it and expects the name in the message. Change them together.
    Args all = {"--csv", "CSV"};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// Used in two ways: as the expected text of the grid_reference row, and as the exact end of the
// message in GridOneAndGridThreeWithTheSameMessage, after the --grid "N": part.
const char* const benchGridRule =
    "the grid step is 2, 4, 8, 16 or 32; the per-pixel reference (grid 1) is always measured";

// The names of RefusalFolder: earlier.out, f.out, hard.out, soft.out, a_folder, folder_link,
// here, sub, plain_file, a_socket, a_fifo.
const std::vector<RefusedRequest> refusedRequests = {
    // ---- Options, values and arguments ----
    {"unknown_option", quick({"--csv", "bench.csv", "--bogus"}),
     "unknown option \"--bogus\" (see rtbench --help)", alsoAsChild},
    {"unknown_option_before_any_other", withCsv({"--fast"}), "unknown option \"--fast\""},
    {"stray_argument", quick({"--csv", "bench.csv", "boxes"}), "unknown option \"boxes\""},
    {"scene_without_value", quick({"--csv", "bench.csv", "--scene"}), "--scene needs a value"},
    {"ticks_without_value", withCsv({"--ticks"}), "--ticks needs a value"},
    {"unknown_scene", quick({"--csv", "bench.csv", "--scene", "teapot"}),
     "--scene \"teapot\": the scene is boxes or spheres"},
    {"unknown_scene_in_a_list", withCsv({"--scene", "boxes,cubes"}), "--scene \"cubes\""},
    {"ticks_zero", quick({"--csv", "bench.csv", "--ticks", "0"}),
     "--ticks \"0\": the tick count is 1 to 100000"},
    {"ticks_too_many", quick({"--csv", "bench.csv", "--ticks", "100001"}),
     "--ticks \"100001\""},
    {"ticks_negative", quick({"--csv", "bench.csv", "--ticks", "-5"}), "--ticks \"-5\""},
    {"ticks_negative_alone", withCsv({"--ticks", "-3"}), "--ticks \"-3\""},
    {"grid_reference", quick({"--csv", "bench.csv", "--grid", "1"}), benchGridRule},
    {"grid_not_a_power_of_two", quick({"--csv", "bench.csv", "--grid", "3"}), "--grid \"3\""},
    {"grid_in_a_list_not_a_power_of_two", withCsv({"--grid", "4,3"}), "--grid \"3\""},
    {"grid_in_a_list_empty", withCsv({"--grid", "4,"}), "--grid \"\""},
    {"resolution_odd_side", quick({"--csv", "bench.csv", "--resolution", "100x101"}),
     "--resolution \"100x101\": the trace size is WxH, even sides from 2 to 4096"},
    {"resolution_in_a_list_too_high", withCsv({"--resolution", "1920x1080,2x4098"}),
     "--resolution \"2x4098\""},
    {"window_zero", quick({"--csv", "bench.csv", "--window", "0x0"}),
     "--window \"0x0\": the window size is WxH, each side from 1 to 4096"},
    {"window_zero_width", withCsv({"--window", "0x480"}), "--window \"0x480\""},
    {"lights_three", quick({"--csv", "bench.csv", "--lights", "3"}),
     "--lights \"3\": the light count is 1 or 2"},
    {"threads_zero", withCsv({"--threads", "0"}),
     "--threads \"0\": the thread count is 1 to 256, or all"},
    {"threads_in_a_list_not_a_count", withCsv({"--threads", "2,many"}),
     "--threads \"2,many\""},
    {"drawing_path_in_a_list_unknown", withCsv({"--draw", "mesh,quads"}),
     "--draw \"mesh,quads\": the drawing is mesh or image"},
    {"drawing_path_empty", withCsv({"--draw", ""}), "--draw \"\""},

    // ---- Outputs that cannot be written ----
    {"csv_empty_name", quick({"--scene", "boxes", "--csv", ""}),
     "--csv needs a file name, not an empty one"},
    {"frames_empty_name", withCsv({"--frames", ""}), "--frames needs a file name"},
    {"csv_in_missing_folder", quick({"--scene", "boxes", "--csv", "no_such_folder/bench.csv"}),
     "\"no_such_folder/bench.csv\": cannot be written (No such file or directory)"},
    {"frames_under_a_plain_file", quick({"--scene", "boxes", "--frames",
                                         "plain_file/frames.txt"}),
     "\"plain_file/frames.txt\": cannot be written (Not a directory)"},
    {"csv_onto_a_folder", quick({"--scene", "boxes", "--csv", "a_folder"}),
     "\"a_folder\": cannot be written (Is a directory)"},
    {"frames_in_missing_folder_beside_new_csv", quick({"--scene", "boxes", "--csv", "bench.csv",
                                                      "--frames", "no_such_folder/frames.txt"}),
     "\"no_such_folder/frames.txt\": cannot be written"},
    {"frames_in_missing_folder_beside_csv", {"--csv", "@/c.csv", "--frames", "@/missing/c.csv"},
     "/missing/c.csv\": cannot be written", alsoAsChild},
    {"frames_onto_a_folder_beside_earlier_csv", quick({"--csv", "earlier.out", "--frames",
                                                      "a_folder"}),
     "\"a_folder\": cannot be written (Is a directory)"},
    {"csv_onto_a_socket", quick({"--csv", "a_socket"}), "\"a_socket\""},

    // ---- Both outputs one file, however it is spelled ----
    {"both_outputs_one_name", quick({"--scene", "boxes", "--csv", "bench.csv", "--frames",
                                     "bench.csv"}),
     "--csv and --frames name the same file \"bench.csv\""},
    {"both_outputs_one_name_after_the_csv", withCsv({"--frames", "CSV"}),
     "--csv and --frames name the same file \"CSV\""},
    {"both_outputs_dot_slash", quick({"--csv", "f.out", "--frames", "./f.out"}),
     "--csv \"f.out\" and --frames \"./f.out\" name the same file"},
    {"both_outputs_hard_link", quick({"--csv", "hard.out", "--frames", "@/f.out"}),
     "name the same file", alsoAsChild},
};

TEST(RtbenchRefusals, EveryBadRequestInProcessWithItsMessageAndNothingWritten)
{
    expectRefusedInProcess("rtbench", refusedRequests, rtbenchTakes);
}

TEST(RtbenchRefusals, AsAProgramStatusTwoTheMessageAsItsOneLineAndNothingWritten)
{
    // The whole table goes in; alsoAsChild marks the rows meant for a real process, here one bad
    // option, one missing folder and one pair of hard-linked outputs.
    expectRefusedAsChild("rtbench", RTBENCH_PATH, refusedRequests, rtbenchTakes);
}

// Grid 1 and a step that is no power of two get one message, which says why 1 is not offered;
// rtshot, which draws the per-pixel frame on request, keeps its own.
TEST(RtbenchRefusals, GridOneAndGridThreeWithTheSameMessage)
{
    // One value for each way to be wrong: the reference step, a step that is no power of two, a
    // list whose second item is bad, and a power of two above the limit of 32.
    for (const char* step : {"1", "3", "4,1", "64"}) {
        SCOPED_TRACE(step);
        // Declared inside the loop so that a message left by one step cannot satisfy the check for
        // the next.
        BenchRequest request;
        std::string error;
        EXPECT_FALSE(parseBenchArguments({"--grid", step}, request, error));
        // The message names the offending item, not the whole list. For "4,1" the comma is at 1,
        // so the item starts at 2 and is "1". For "64" rfind gives npos, and npos + 1 wraps to 0,
        // which keeps the whole string.
        std::string item = std::string(step).substr(std::string(step).rfind(',') + 1);
        EXPECT_EQ(error, "--grid \"" + item + "\": " + benchGridRule);
    }
    ShotRequest shot;
    std::string error;
    // Step 3 is the one to compare, since rtshot accepts 1 and would not refuse it.
    EXPECT_FALSE(parseShotArguments({"--scene", "boxes", "--grid", "3"}, shot, error));
    EXPECT_EQ(error, "--grid \"3\": the grid step is 1, 2, 4, 8, 16 or 32");
}

}  // namespace
