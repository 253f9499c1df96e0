// rtshot_sequence_test.cpp -- rtshot --sequence: frames one after the other, each the frame of
// its tick, in numbered files that follow the output-file rules, or all in turn to a device
// (the values and places it refuses: rtshot_refusals_test)
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/tools/shot.h"

namespace {

// The files of a single rtshot run at the tick, as the bytes of its picture and its samples.
struct SingleFrame {
    std::string png;
    std::string samples;
};

SingleFrame singleFrame(const std::string& scene, uint32_t tick, const std::string& threads = "1")
{
    ScratchFolder scratch;
    ToolRun run = runTool(rtshotPath(),
                          {"--scene", scene, "--tick", std::to_string(tick), "--png",
                           scratch.path + "/f.png", "--samples", scratch.path + "/f.txt",
                           "--threads", threads},
                          sourceRoot());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return {readText(scratch.path + "/f.png"), readText(scratch.path + "/f.txt")};
}

// Frame k of a sequence is the frame a single run draws at its tick, picture and samples
// byte for byte: the shadow cache that the frames before it leave changes counts, no sample.
TEST(RtshotSequence, EachFrameIsTheFrameOfItsTick)
{
    for (const char* scene : {"boxes", "spheres"}) {
        SCOPED_TRACE(scene);
        ScratchFolder scratch;
        ToolRun run = runTool(rtshotPath(),
                              {"--scene", scene, "--sequence", "3", "--tick", "4294967000",
                               "--tick-step", "700", "--png", scratch.path + "/shot.png",
                               "--samples", scratch.path + "/shot.txt", "--threads", "3",
                               "--stats"},
                              sourceRoot());
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(folderEntries(scratch.path),
                  (std::set<std::string>{"shot-0.png", "shot-0.txt", "shot-1.png", "shot-1.txt",
                                         "shot-2.png", "shot-2.txt"}));
        // The tick wraps past 4294967295, as the programs' clock does.
        const uint32_t ticks[] = {4294967000u, 404u, 1104u};
        std::string expectedStats;
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            SingleFrame single = singleFrame(scene, ticks[k], "3");
            std::string number = std::to_string(k);
            EXPECT_FALSE(single.png.empty());
            EXPECT_TRUE(readText(scratch.path + "/shot-" + number + ".png") == single.png);
            EXPECT_TRUE(readText(scratch.path + "/shot-" + number + ".txt") ==
                        single.samples);
            expectedStats += "frame: " + number + "\ntick: " + std::to_string(ticks[k]) + "\n";
        }
        // Each frame's statistics under its number and tick.
        std::vector<std::string> lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), 3u * 10u) << run.out;
        std::string heads;
        for (size_t k = 0; k < 3; ++k)
            heads += lines[k * 10] + "\n" + lines[k * 10 + 1] + "\n";
        EXPECT_EQ(heads, expectedStats);
        EXPECT_EQ(lines[2].rfind("raysTotal: ", 0), 0u);
    }
}

TEST(RtshotSequence, NumbersAsWideAsTheLastBeforeTheExtension)
{
    ScratchFolder scratch;
    ToolRun run = runTool(rtshotPath(),
                          {"--scene", "boxes", "--sequence", "11", "--tick-step", "0", "--png",
                           scratch.path + "/.frame", "--samples", scratch.path + "/list"},
                          sourceRoot());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::set<std::string> expected;
    for (int k = 0; k < 11; ++k) {
        std::string number = (k < 10 ? "0" : "") + std::to_string(k);
        expected.insert(".frame-" + number);
        expected.insert("list-" + number);
    }
    EXPECT_EQ(folderEntries(scratch.path), expected);
    // At a step of 0 every frame is the same picture.
    EXPECT_EQ(readText(scratch.path + "/.frame-00"), readText(scratch.path + "/.frame-10"));
}

// A device or FIFO is never replaced: every frame goes to it in turn, a stream of pictures.
TEST(RtshotSequence, ADeviceGetsEveryFrameInTurn)
{
    ToolRun run = runTool(rtshotPath(),
                          {"--scene", "spheres", "--sequence", "2", "--tick-step", "1000",
                           "--png", "/dev/stdout"},
                          sourceRoot());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists("/dev/stdout-0"));
    SingleFrame first = singleFrame("spheres", 0);
    SingleFrame second = singleFrame("spheres", 1000);
    EXPECT_TRUE(run.out == first.png + second.png) << run.out.size() << " bytes";
}

// All or none over the whole sequence: a failure at any frame leaves no file of it, and an
// earlier file under one of its names as it was.
TEST(RtshotSequence, AFailedSequenceLeavesNoFileOfIt)
{
    ScratchFolder scratch;
    std::string earlier = scratch.path + "/shot-1.png";
    {
        std::FILE* file = std::fopen(earlier.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("earlier\n", file);
        std::fclose(file);
    }
    ToolRun run = runTool(rtshotPath(),
                          {"--scene", "boxes", "--sequence", "3", "--png",
                           scratch.path + "/shot.png", "--samples", "/dev/full"},
                          sourceRoot());
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
    EXPECT_EQ(folderEntries(scratch.path), std::set<std::string>{"shot-1.png"});
    EXPECT_EQ(readText(earlier), "earlier\n");
}

}  // namespace
