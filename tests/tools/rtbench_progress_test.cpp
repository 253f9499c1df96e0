// rtbench_progress_test.cpp -- rtbench's progress on standard error: the text of its lines,
// the time left, and rtbench run with its standard error on a pseudo-terminal
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tools/rtbench/progress.h"

namespace {

// Halfway through a run of 8 configurations and 16 frames, the first group (4
// configurations) measured.
ProgressState halfway()
{
    ProgressState state;
    state.configurationCount = 8;
    state.frameCount = 16;
    state.workTotal = 1600.0;
    state.groupFirst = 5;
    state.groupLast = 8;
    state.groupName = "spheres 512x384";
    state.configurationsDone = 4;
    state.framesDone = 8;
    state.workDone = 400.0;
    return state;
}

TEST(RtbenchProgress, DurationsInSecondsMinutesAndHours)
{
    EXPECT_EQ(durationText(0.0), "0 s");
    EXPECT_EQ(durationText(7.4), "7 s");
    EXPECT_EQ(durationText(59.4), "59 s");
    EXPECT_EQ(durationText(59.6), "1 min 00 s");
    EXPECT_EQ(durationText(185.0), "3 min 05 s");
    EXPECT_EQ(durationText(3720.0), "1 h 02 min");
    EXPECT_EQ(durationText(std::nan("")), "?");
    EXPECT_EQ(durationText(-1.0), "?");
}

// The rest goes at the pace so far: a quarter of the work in 10 s leaves 30 s.
TEST(RtbenchProgress, TimeLeftFollowsTheWorkDone)
{
    ProgressState state = halfway();
    EXPECT_DOUBLE_EQ(secondsLeft(state, 10.0), 30.0);
    state.workDone = state.workTotal;
    EXPECT_EQ(secondsLeft(state, 10.0), 0.0);
    state.workDone = 0.0;
    EXPECT_TRUE(std::isnan(secondsLeft(state, 10.0)));
}

// A frame at a larger resolution costs more, but not in proportion to its pixels alone.
TEST(RtbenchProgress, LargerFramesAreEstimatedToCostMore)
{
    EXPECT_GT(frameWork(320, 240), frameWork(160, 120));
    EXPECT_GT(frameWork(1024, 768), frameWork(800, 600));
    EXPECT_LT(frameWork(1024, 768) / frameWork(160, 120), 1024.0 * 768 / (160.0 * 120));
}

TEST(RtbenchProgress, InPlaceLineGivesFramesTimeLeftAndConfigurations)
{
    EXPECT_EQ(inPlaceLine(halfway(), 10.0),
              "rtbench: 8 of 16 frames, about 30 s left; configurations 5-8 of 8 "
              "(spheres 512x384)");
}

TEST(RtbenchProgress, FinishedLineGivesTheConfigurationAndTimes)
{
    ProgressState state = halfway();
    EXPECT_EQ(finishedLine(state, "boxes 512x384 grid 8", 2, 10.0),
              "rtbench: configuration 4 of 8 done: boxes 512x384 grid 8, 2 frames; 10 s so "
              "far, about 30 s left");
    state.configurationsDone = 8;
    state.framesDone = 16;
    state.workDone = state.workTotal;
    EXPECT_EQ(finishedLine(state, "spheres 512x384 grid 8", 1, 75.0),
              "rtbench: configuration 8 of 8 done: spheres 512x384 grid 8, 1 frame; all in "
              "1 min 15 s");
}

std::string readAll(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

// Not on a terminal: nothing while frames are measured, a whole line per configuration.
TEST(RtbenchProgress, ReporterWritesALinePerConfigurationWhenNotInPlace)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        ProgressReporter progress(file, false);
        progress.plan(2, 4, 4.0);
        progress.beginGroup(1, 2, "boxes 160x120");
        for (int frame = 0; frame < 4; ++frame)
            progress.frameDone(1.0);
        EXPECT_EQ(readAll(file), "");
        progress.clearLine();
        progress.configurationDone("boxes 160x120 every pixel", 2);
        progress.configurationDone("boxes 160x120 grid 32", 2);
    }
    std::vector<std::string> lines = linesOf(readAll(file));
    std::fclose(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("rtbench: configuration 1 of 2 done: boxes 160x120 every pixel, "
                             "2 frames; ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("rtbench: configuration 2 of 2 done: boxes 160x120 grid 32, "
                             "2 frames; all in ", 0), 0u) << lines[1];
}

// Everything a pseudo-terminal's reader has received so far, waiting up to timeoutMs for
// the first bytes.
std::string drainTerminal(int master, int timeoutMs)
{
    std::string text;
    pollfd ready{master, POLLIN, 0};
    while (poll(&ready, 1, text.empty() ? timeoutMs : 0) > 0) {
        char buffer[4096];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// The in-place line on a terminal 40 columns wide: a carriage return, at most 39 characters
// and the erase to the line's end, never a line feed; cleared at the end.
TEST(RtbenchProgress, ReporterRewritesOneLineCutToTheTerminalsWidth)
{
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 40;
    size.ws_row = 24;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0) << "no pseudo-terminal";
    std::FILE* terminal = fdopen(slave, "w");
    ASSERT_NE(terminal, nullptr);
    std::string written;
    {
        ProgressReporter progress(terminal, true);
        progress.plan(2, 2, 2.0);
        progress.beginGroup(1, 2, "spheres 1024x768");
        progress.frameDone(1.0);
        written += drainTerminal(master, 5000);
        progress.frameDone(1.0);
        written += drainTerminal(master, 5000);
        progress.clearLine();
        progress.configurationDone("spheres 1024x768 every pixel", 1);
        progress.configurationDone("spheres 1024x768 grid 4", 1);
    }
    written += drainTerminal(master, 0);
    std::fclose(terminal);
    close(master);

    const std::string start = "\r";
    const std::string erase = "\033[K";
    const std::string full = "rtbench: 1 of 2 frames, about ";
    EXPECT_EQ(written.find('\n'), std::string::npos) << written;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < written.size()) {
        ASSERT_EQ(written.compare(at, start.size(), start), 0) << written;
        size_t end = written.find(erase, at);
        ASSERT_NE(end, std::string::npos) << written;
        parts.push_back(written.substr(at + start.size(), end - at - start.size()));
        at = end + erase.size();
    }
    // Two frames, then the clearing before the rows: an empty line.
    ASSERT_EQ(parts.size(), 3u) << written;
    EXPECT_EQ(parts[0].rfind(full, 0), 0u) << parts[0];
    EXPECT_EQ(parts[1].rfind("rtbench: 2 of 2 frames, about 0 s left", 0), 0u) << parts[1];
    EXPECT_EQ(parts[0].size(), 39u) << parts[0];
    EXPECT_EQ(parts[1].size(), 39u) << parts[1];
    EXPECT_EQ(parts[2], "");
}

// rtbench itself with its standard error on a pseudo-terminal and its standard output in a
// file: the progress is rewritten in place there, and the table is what it is without one.
struct TerminalRun {
    int exitStatus = -1;
    std::string out;
    std::string terminal;
};

TerminalRun runBenchOnTerminal(const std::vector<std::string>& arguments)
{
    TerminalRun run;
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 24;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        return run;
    // The child keeps only its standard error on the terminal.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    ToolLaunch launch;
    launch.stderrDescriptor = slave;
    ToolProcess process = startTool(RTBENCH_PATH, arguments, sourceRoot(), launch);
    close(slave);
    // Read until every writer of the terminal is gone (Linux then answers EIO), so that the
    // child never blocks on a full terminal.
    char buffer[4096];
    while (true) {
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0)
            run.terminal.append(buffer, static_cast<size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(master);
    ToolRun finished = finishTool(process);
    run.exitStatus = finished.exitStatus;
    run.out = finished.out;
    return run;
}

TEST(RtbenchProgress, OnATerminalTheLineIsRewrittenAndTheTableUnchanged)
{
    const std::vector<std::string> arguments = {"--scene", "boxes", "--resolution",
                                                "160x120", "--grid", "16,32", "--ticks", "2"};
    TerminalRun run = runBenchOnTerminal(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.terminal;

    // 3 configurations of 2 frames: six updates, each from the line's start, then cleared.
    EXPECT_EQ(run.terminal.find('\n'), std::string::npos) << run.terminal;
    for (int frame = 1; frame <= 6; ++frame) {
        std::string update = "\rrtbench: " + std::to_string(frame) + " of 6 frames, about ";
        EXPECT_NE(run.terminal.find(update), std::string::npos) << update;
    }
    EXPECT_NE(run.terminal.find("configurations 1-3 of 3 (boxes 160x120)\033[K"),
              std::string::npos) << run.terminal;
    const std::string cleared = "\r\033[K";
    ASSERT_GE(run.terminal.size(), cleared.size());
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - cleared.size()), cleared);

    // The same table, line for line in its layout, as with standard error not a terminal.
    ToolRun plain = runTool(RTBENCH_PATH, arguments, sourceRoot());
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    std::vector<std::string> onTerminal = linesOf(run.out);
    std::vector<std::string> notOnTerminal = linesOf(plain.out);
    ASSERT_EQ(onTerminal.size(), 5u) << run.out;
    ASSERT_EQ(notOnTerminal.size(), 5u) << plain.out;
    EXPECT_EQ(onTerminal[0], notOnTerminal[0]);
    EXPECT_EQ(onTerminal[1], notOnTerminal[1]);
    // Scene, resolution, grid step and rays: the columns that do not depend on the timing.
    for (size_t row = 2; row < onTerminal.size(); ++row)
        EXPECT_EQ(onTerminal[row].substr(0, 33), notOnTerminal[row].substr(0, 33)) << row;
}

}  // namespace
