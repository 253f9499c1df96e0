// rtshot_refusals_test.cpp -- every request rtshot must refuse, against its option parser and
// output checks in-process, and a few of them as the program: one line naming the problem,
// status 2, and nothing written
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/tools/refusals.h"
#include "tools/common/output_file.h"
#include "tools/rtshot/shot_request.h"

namespace {

using Args = std::vector<std::string>;

// rtshot's verdict as its main function reaches it, up to the first frame.
bool rtshotTakes(const std::vector<std::string>& arguments, std::string& error)
{
    // The parser fills this request in, and the output step below reads it. The caller sees only
    // the returned verdict and the text in error, so a row of the table is judged by those two
    // alone, whichever step refused it.
    ShotRequest request;
    // The first of two places that can refuse. A refusal here returns before any output is opened,
    // so a row that fails on its option values cannot have touched a file by way of the output
    // step. For example, --tick 4294967296 is one more than 4294967295, the largest tick the
    // message allows, and has to end in false with its message in error.
    if (!parseShotArguments(arguments, request, error))
        return false;
    // A request for help or the version counts as taken before its outputs are looked at. The
    // order matters: with the output step first, asking for help beside an unwritable --png name
    // would be judged by that name. It also means that a refusal row containing one of these two
    // options could get past this point only as accepted, so such a row has to fail in the parser.
    if (request.help || request.version)
        return true;
    // Holds the opened outputs for the length of this call only. Nothing is handed on to the
    // caller, so whatever was opened has to be settled before the function returns.
    ShotOutputs outputs;
    // The second place that can refuse, reached with a request the parser has accepted. It writes
    // to the same error string, so the caller need not know which step said no. This early return
    // does not reach the discard call below. With a good --png frame.png beside --samples
    // no_such_folder/samples.tsv, the first output must therefore not stay behind when the second
    // one fails, or the row breaks its promise that nothing is written.
    if (!openShotOutputs(request, outputs, error))
        return false;
    // Reached only when every check has passed. No frame is drawn here, so there is no content to
    // finish the outputs with, and they are given up instead. Without this step, a request that is
    // taken could leave its opened outputs unsettled when this function returns, and a check of
    // the folder would then report files on top of the wrong verdict.
    discardOutputFiles(outputs.all());
    // True means that rtshot would go on to draw. For a row of the table below this is the failing
    // result, since each of them describes a request that has to be refused.
    return true;
}

// Where a refusal would still leave a file, the request names an output that would otherwise
// be written. The names of RefusalFolder: earlier.out, f.out, hard.out, soft.out, a_folder,
// folder_link, here, sub, plain_file, a_socket, a_fifo.
const std::vector<RefusedRequest> refusedRequests = {
    // ---- Options, values and arguments ----
    {"unknown_option", {"--png", "frame.png", "--scene", "boxes", "--bogus"},
     "unknown option \"--bogus\" (see rtshot --help)"},
    {"unknown_option_among_good_ones", {"--scene", "boxes", "--frobnicate"},
     "unknown option \"--frobnicate\""},
    {"unknown_short_option", {"--png", "frame.png", "--scene", "boxes", "-x"},
     "unknown option \"-x\""},
    {"stray_argument", {"--png", "frame.png", "--scene", "boxes", "frame2.png"},
     "unknown option \"frame2.png\""},
    {"no_scene", {"--png", "frame.png"}, "--scene boxes|spheres is required"},
    {"unknown_scene", {"--png", "frame.png", "--scene", "teapot"},
     "--scene \"teapot\": the scene is boxes or spheres"},
    {"scene_without_value", {"--png", "frame.png", "--scene"}, "--scene needs a value"},
    {"tick_without_value", {"--scene", "boxes", "--tick"}, "--tick needs a value"},
    {"tick_too_large", {"--png", "frame.png", "--scene", "boxes", "--tick", "4294967296"},
     "--tick \"4294967296\": the tick is a millisecond count from 0 to 4294967295"},
    {"tick_negative", {"--png", "frame.png", "--scene", "boxes", "--tick", "-1"},
     "--tick \"-1\"", alsoAsChild},
    {"tick_empty", {"--png", "frame.png", "--scene", "boxes", "--tick", ""}, "--tick \"\""},
    {"tick_not_a_number", {"--png", "frame.png", "--scene", "boxes", "--tick", "12ms"},
     "--tick \"12ms\""},
    {"resolution_odd_side", {"--png", "frame.png", "--scene", "boxes", "--resolution",
                             "101x100"},
     "--resolution \"101x100\": the trace size is WxH, even sides from 2 to 4096"},
    {"resolution_odd_height", {"--scene", "boxes", "--resolution", "1366x767"},
     "--resolution \"1366x767\""},
    {"resolution_too_wide", {"--png", "frame.png", "--scene", "boxes", "--resolution",
                             "4098x2"},
     "--resolution \"4098x2\""},
    {"resolution_overflowing", {"--scene", "boxes", "--resolution", "4294967298x2"},
     "--resolution \"4294967298x2\""},
    {"resolution_zero", {"--scene", "boxes", "--resolution", "0x480"}, "--resolution \"0x480\""},
    {"resolution_signed", {"--scene", "boxes", "--resolution", "+640x480"},
     "--resolution \"+640x480\""},
    {"resolution_garbled", {"--png", "frame.png", "--scene", "boxes", "--resolution",
                            "640*480"},
     "--resolution \"640*480\""},
    {"resolution_trailing_garbage", {"--scene", "boxes", "--resolution", "512x384x"},
     "--resolution \"512x384x\""},
    {"grid_not_a_power_of_two", {"--png", "frame.png", "--scene", "boxes", "--grid", "3"},
     "--grid \"3\": the grid step is 1, 2, 4, 8, 16 or 32"},
    {"grid_trailing_garbage", {"--scene", "boxes", "--grid", "4x"}, "--grid \"4x\""},
    {"grid_too_large", {"--png", "frame.png", "--scene", "boxes", "--grid", "64"},
     "--grid \"64\""},
    {"grid_zero", {"--png", "frame.png", "--scene", "boxes", "--grid", "0"}, "--grid \"0\""},
    {"lights_three", {"--png", "frame.png", "--scene", "boxes", "--lights", "3"},
     "--lights \"3\": the light count is 1 or 2"},
    {"lights_zero", {"--png", "frame.png", "--scene", "boxes", "--lights", "0"},
     "--lights \"0\""},
    {"window_zero_width", {"--png", "frame.png", "--scene", "boxes", "--window", "0x480"},
     "--window \"0x480\": the window size is WxH, each side from 1 to 4096"},
    {"window_huge", {"--png", "frame.png", "--scene", "boxes", "--window", "99999x99999"},
     "--window \"99999x99999\""},
    {"window_overflowing", {"--png", "frame.png", "--scene", "boxes", "--window",
                            "99999999999x2"},
     "--window \"99999999999x2\""},
    {"overlays_unknown", {"--png", "frame.png", "--scene", "boxes", "--overlays", "everything"},
     "--overlays \"everything\": unknown overlay \"everything\" (points, rects)"},
    {"overlay_unknown_after_a_good_one", {"--scene", "boxes", "--overlays", "points,grid"},
     "unknown overlay \"grid\""},
    {"threads_zero", {"--scene", "boxes", "--threads", "0"},
     "--threads \"0\": the thread count is 1 to 256"},
    {"threads_too_many", {"--scene", "boxes", "--threads", "257"}, "--threads \"257\""},
    {"threads_not_a_count", {"--scene", "boxes", "--threads", "all"}, "--threads \"all\""},
    {"drawing_path_unknown", {"--scene", "boxes", "--draw", "quads", "--png", "x.png"},
     "--draw \"quads\": the drawing is mesh or image"},
    {"drawing_paths_both", {"--scene", "boxes", "--draw", "mesh,image"},
     "--draw \"mesh,image\""},
    {"sequence_zero", {"--scene", "boxes", "--sequence", "0"},
     "--sequence \"0\": the frame count is 1 to 300"},
    {"sequence_too_long", {"--scene", "boxes", "--sequence", "301"}, "--sequence \"301\""},
    {"sequence_not_a_count", {"--scene", "boxes", "--sequence", "2x"}, "--sequence \"2x\""},
    {"sequence_without_value", {"--scene", "boxes", "--sequence"}, "--sequence needs a value"},
    {"tick_step_negative", {"--scene", "boxes", "--tick-step", "-40"},
     "--tick-step \"-40\": the step is a millisecond count from 0 to 4294967295"},
    {"tick_step_too_large", {"--scene", "boxes", "--tick-step", "4294967296"},
     "--tick-step \"4294967296\""},

    // ---- Outputs that cannot be written ----
    {"png_empty_name", {"--scene", "boxes", "--png", ""},
     "--png needs a file name, not an empty one"},
    {"png_empty_name_beside_samples", {"--scene", "boxes", "--png", "", "--samples", "x.samples"},
     "--png needs a file name"},
    {"png_in_missing_folder", {"--scene", "boxes", "--png", "no_such_folder/frame.png"},
     "\"no_such_folder/frame.png\": cannot be written (No such file or directory)"},
    {"png_in_missing_folder_beside_samples", {"--scene", "boxes", "--png", "@/missing/x.png",
                                              "--samples", "@/x.samples"},
     "missing/x.png\": cannot be written"},
    {"samples_in_missing_folder_beside_png", {"--scene", "boxes", "--png", "@/x.png",
                                              "--samples", "@/missing/x.samples"},
     "missing/x.samples\": cannot be written", alsoAsChild},
    {"png_under_a_plain_file", {"--scene", "boxes", "--png", "plain_file/frame.png"},
     "\"plain_file/frame.png\": cannot be written (Not a directory)"},
    {"png_onto_a_folder", {"--scene", "boxes", "--png", "a_folder"},
     "\"a_folder\": cannot be written (Is a directory)"},
    {"png_onto_a_folder_beside_samples", {"--scene", "boxes", "--png", "a_folder", "--samples",
                                          "x.samples"},
     "\"a_folder\": cannot be written (Is a directory)"},
    {"samples_onto_a_folder_beside_earlier_png", {"--scene", "boxes", "--png", "earlier.out",
                                                  "--samples", "a_folder"},
     "\"a_folder\": cannot be written (Is a directory)"},
    {"png_onto_a_folder_beside_earlier_samples", {"--scene", "boxes", "--png", "a_folder",
                                                  "--samples", "earlier.out"},
     "\"a_folder\": cannot be written (Is a directory)"},
    {"samples_in_missing_folder_beside_earlier_png", {"--scene", "boxes", "--png",
                                                      "earlier.out", "--samples",
                                                      "missing/x.txt"},
     "\"missing/x.txt\": cannot be written"},
    {"samples_in_missing_folder_beside_new_png", {"--scene", "boxes", "--png", "frame.png",
                                                  "--samples", "no_such_folder/samples.tsv"},
     "\"no_such_folder/samples.tsv\": cannot be written"},
    {"png_in_missing_folder_beside_new_samples", {"--scene", "boxes", "--png",
                                                  "no_such_folder/frame.png", "--samples",
                                                  "samples.tsv"},
     "\"no_such_folder/frame.png\": cannot be written"},
    {"samples_onto_a_socket", {"--scene", "boxes", "--samples", "a_socket"}, "\"a_socket\""},
    {"samples_onto_a_socket_beside_earlier_png", {"--scene", "boxes", "--png", "earlier.out",
                                                  "--samples", "a_socket"},
     "socket"},
    {"samples_onto_a_fifo_nobody_reads", {"--scene", "boxes", "--samples", "a_fifo"},
     "\"a_fifo\": cannot be written (no process reads the FIFO)"},
    {"samples_onto_a_fifo_nobody_reads_beside_earlier_png", {"--scene", "boxes", "--png",
                                                             "earlier.out", "--samples",
                                                             "a_fifo"},
     "FIFO", alsoAsChild},
    {"samples_through_a_symlink_to_a_folder", {"--scene", "boxes", "--samples", "folder_link"},
     "\"folder_link\""},
    {"sequence_in_missing_folder", {"--scene", "boxes", "--sequence", "2", "--png",
                                    "@/missing/f.png"},
     "missing/f.png\""},
    {"sequence_onto_a_folder", {"--scene", "boxes", "--sequence", "2", "--png", "@"},
     "\": cannot be written (Is a directory)"},

    // ---- Both outputs one file, however it is spelled ----
    {"both_outputs_one_name", {"--scene", "boxes", "--png", "frame.png", "--samples",
                               "frame.png"},
     "--png and --samples name the same file \"frame.png\"", alsoAsChild},
    {"both_outputs_dot_slash", {"--scene", "boxes", "--png", "f.out", "--samples", "./f.out"},
     "--png \"f.out\" and --samples \"./f.out\" name the same file"},
    {"both_outputs_absolute", {"--scene", "boxes", "--png", "f.out", "--samples", "@/f.out"},
     "name the same file"},
    {"both_outputs_through_a_subfolder", {"--scene", "boxes", "--png", "f.out", "--samples",
                                          "sub/../f.out"},
     "name the same file"},
    {"both_outputs_hard_link", {"--scene", "boxes", "--png", "f.out", "--samples", "hard.out"},
     "name the same file"},
    {"both_outputs_symlink", {"--scene", "boxes", "--png", "soft.out", "--samples", "f.out"},
     "name the same file"},
    {"both_outputs_new_file_through_a_linked_folder", {"--scene", "boxes", "--png", "new.out",
                                                       "--samples", "here/new.out"},
     "name the same file"},

    // ---- Names in the message: one line of valid text whatever the name holds ----
    {"name_with_a_newline", {"--scene", "boxes", "--png", "two\nlines/f.png"},
     "\"two\\nlines/f.png\": cannot be written", alsoAsChild},
    {"name_with_a_tab", {"--scene", "boxes", "--png", "tab\tand space/f.png"},
     "\"tab\\tand space/f.png\": cannot be written"},
    {"name_with_quote_and_backslash", {"--scene", "boxes", "--png", "quote\"back\\slash/f.png"},
     "\"quote\\\"back\\\\slash/f.png\": cannot be written"},
    {"name_with_bell_and_delete", {"--scene", "boxes", "--png", "bell\a\x7F/f.png"},
     "\"bell\\x07\\x7F/f.png\": cannot be written"},
    {"name_in_latin1", {"--scene", "boxes", "--png", "latin1 gr\xFC\xDF/f.png"},
     "\"latin1 gr\\xFC\\xDF/f.png\": cannot be written"},
    {"name_with_byte_ff", {"--scene", "boxes", "--png", "byte \xFF/f.png"},
     "\"byte \\xFF/f.png\": cannot be written"},
    {"name_with_stray_and_cut_utf8", {"--scene", "boxes", "--png",
                                      "stray \x80 and cut \xC3/f.png"},
     "\"stray \\x80 and cut \\xC3/f.png\": cannot be written"},
    {"name_with_overlong_utf8", {"--scene", "boxes", "--png", "overlong \xC0\xAF/f.png"},
     "\"overlong \\xC0\\xAF/f.png\": cannot be written"},
    {"name_with_utf8_surrogate", {"--scene", "boxes", "--png", "surrogate \xED\xA0\x80/f.png"},
     "\"surrogate \\xED\\xA0\\x80/f.png\": cannot be written"},
    {"name_beyond_unicode", {"--scene", "boxes", "--png", "beyond \xF4\x90\x80\x80/f.png"},
     "\"beyond \\xF4\\x90\\x80\\x80/f.png\": cannot be written"},
    {"name_with_c1_control", {"--scene", "boxes", "--png", "c1 control \xC2\x9B/f.png"},
     "\"c1 control \\xC2\\x9B/f.png\": cannot be written"},
    {"name_in_utf8_kept", {"--scene", "boxes", "--png",
                           "utf-8 Gr\xC3\xBC\xC3\x9F\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80/f.png"},
     "\"utf-8 Gr\xC3\xBC\xC3\x9F\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80/f.png\": cannot be "
     "written"},
};

// Covers the whole table without starting a process, which keeps a long list of rows cheap. The
// expected text of a row may be a full message or just a telling part of it, such as "FIFO" or
// "name the same file", so a new row can leave out what depends on the folder's path.
TEST(RtshotRefusals, EveryBadRequestInProcessWithItsMessageAndNothingWritten)
{
    // The verdict function is passed in, which leaves the shared helper free of rtshot's own
    // types: it needs only the arguments, a bool and the error text. The same table goes to the
    // test below, so a request is described once for both.
    expectRefusedInProcess("rtshot", refusedRequests, rtshotTakes);
}

// Runs the real program, for what a call in-process cannot show: the exit status and what reaches
// the output streams. The rows marked alsoAsChild take in each section of the table: a negative
// tick, a missing folder, a FIFO without a reader, one name for both outputs and a name with a
// newline. The last matters most for the single line, because a raw newline printed from
// "two\nlines/f.png" would split the message in two.
TEST(RtshotRefusals, AsAProgramStatusTwoTheMessageAsItsOneLineAndNothingWritten)
{
    // The in-process verdict goes along with the program's path, so the helper has both ways of
    // judging a request at hand. Mark a row alsoAsChild when its result depends on the program as
    // a whole; each one costs a process.
    expectRefusedAsChild("rtshot", RTSHOT_PATH, refusedRequests, rtshotTakes);
}

// Found only once the offscreen context is asked for, after every output was opened: the
// outputs are discarded.
TEST(RtshotRefusals, WithoutOffscreenOpenGlStatusTwoOneLineAndNothingWritten)
{
    // The program is started with this folder as its working folder, so the relative names x.png
    // and x.samples resolve inside it and anything left behind is found there.
    RefusalFolder folder;
    // Must be taken before the program starts. The folder already holds entries such as
    // earlier.out and a_folder, so looking for an empty folder afterwards would not work; only a
    // comparison with this state tells what the run changed.
    const FolderState before = folderState(folder.path());
    // The request itself is valid, with a known scene and two new file names, so the refusal has
    // to come from the missing context. The variable tells the GLVND EGL loader to read its vendor
    // list from the given file instead of the system's folders. As that file does not exist, no
    // EGL driver is loaded, even on a machine that has one. Both outputs are named so that both
    // have to be given up.
    ToolRun run = runTool(RTSHOT_PATH,
                          {"--scene", "boxes", "--png", "x.png", "--samples", "x.samples"},
                          folder.path(),
                          {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json"}});
    // Checked apart from the status, because a program that crashes without a driver is killed by
    // a signal and has no exit status of its own to compare.
    EXPECT_EQ(run.signal, 0);
    // A machine without OpenGL gets the same status as a bad request, so a calling script has one
    // value to test for.
    EXPECT_EQ(run.exitStatus, exitRefused);
    // The captured text is added to a failure, since the count alone would not show which extra
    // lines were printed.
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    // Status and line count would also fit a refusal for some other reason, such as an unwritable
    // output. Looking for EGL in the message ties the result to the missing context, while the
    // rest of the wording stays free to change.
    EXPECT_NE(run.err.find("EGL"), std::string::npos) << run.err;
    // The message belongs on standard error alone; a caller that reads standard output must not
    // find it there.
    EXPECT_EQ(run.out, "");
    // The folder is read again only now, after the program has ended. A leftover x.png or
    // x.samples would count as a change, and the comparison prints the differences it finds when
    // it fails.
    EXPECT_EQ(stateChanges(before, folderState(folder.path())), "");
}

}  // namespace
