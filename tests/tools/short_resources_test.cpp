// short_resources_test.cpp -- rtshot and rtbench where address space or threads run short:
// they write what they always write or end with one line and status 2, leaving nothing in the
// output folder; they never write an empty frame, die of their own exception or hang
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string rtshot = RTSHOT_PATH;
const std::string rtbench = RTBENCH_PATH;
const std::string prlimit = "/usr/bin/prlimit";

// With the driver rasterising on the calling thread, its share of the address space hardly
// depends on the machine, so that the limits below fall on every step of the tool's start:
// the context, the sample store, the frame's picture and its read-back (64 MB at this size).
const std::vector<std::pair<std::string, std::string>> oneThreadDriver = {
    {"LP_NUM_THREADS", "0"}};
const std::vector<std::string> bigFrame = {"--scene", "boxes", "--window", "4096x4096",
                                           "--png", "out/f.png", "--samples", "out/f.samples"};

std::vector<std::string> underLimit(long megabytes, const std::vector<std::string>& arguments,
                                    const std::string& tool = rtshot)
{
    std::vector<std::string> command = {"--as=" + std::to_string(megabytes << 20), tool};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

using ShortMemory = ToolFolder;

// AddressSanitizer reserves its shadow memory as address space: no limit of it can be tested.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(ShortMemory, EveryAddressSpaceLimitGivesTheFrameOrOneLine)
{
    ASSERT_TRUE(fs::exists(prlimit)) << prlimit << " (util-linux) is needed";
    fs::create_directory(folder / "out");
    ToolRun whole = runTool(rtshot, bigFrame, scratch.path, oneThreadDriver);
    ASSERT_EQ(whole.exitStatus, 0) << whole.err;
    const std::string picture = readText(folder / "out/f.png");
    const std::string samples = readText(folder / "out/f.samples");
    ASSERT_FALSE(picture.empty());

    int written = 0;
    int storeRefused = 0;
    int pixelsRefused = 0;
    for (long megabytes = 256; megabytes <= 768; megabytes += 32) {
        fs::remove_all(folder / "out");
        fs::create_directory(folder / "out");
        ToolRun run = runTool(prlimit, underLimit(megabytes, bigFrame), scratch.path,
                              oneThreadDriver);
        SCOPED_TRACE(std::to_string(megabytes) + " MB: status " +
                     std::to_string(run.exitStatus) + ", signal " + std::to_string(run.signal) +
                     ", stderr: " + run.err);
        ASSERT_FALSE(run.timedOut);
        if (run.exitStatus == 0) {
            // Exactly the frame: an empty one would have other bytes.
            EXPECT_EQ(readText(folder / "out/f.png"), picture);
            EXPECT_EQ(readText(folder / "out/f.samples"), samples);
            ++written;
            continue;
        }
        EXPECT_EQ(folderEntries((folder / "out").string()), std::set<std::string>());
        // A death inside the OpenGL driver, where nothing can be said (LLVM throws
        // std::bad_alloc through it): the frame's own allocations show as the lines below.
        if (run.signal != 0)
            continue;
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(lineCount(run.err), 1u);
        storeRefused += run.err.find("no memory for the sample store") != std::string::npos;
        pixelsRefused += run.err.find("no memory for the frame's pixels") != std::string::npos;
    }
    // The limits reached the steps they are there for.
    EXPECT_GT(written, 0);
    EXPECT_GT(storeRefused, 0);
    EXPECT_GT(pixelsRefused, 0);
}

// One configuration of one frame, measured where the limits fall on the context, the sample
// store and the benchmark's own records of the frame.
TEST_F(ShortMemory, EveryAddressSpaceLimitGivesTheMeasurementsOrOneLine)
{
    ASSERT_TRUE(fs::exists(prlimit)) << prlimit << " (util-linux) is needed";
    const std::vector<std::string> oneFrame = {"--scene", "boxes", "--resolution", "512x384",
                                               "--grid", "4", "--ticks", "1",
                                               "--csv", "out/b.csv"};
    fs::create_directory(folder / "out");
    ToolRun whole = runTool(rtbench, oneFrame, scratch.path, oneThreadDriver);
    ASSERT_EQ(whole.exitStatus, 0) << whole.err;
    const size_t csvLines = lineCount(readText(folder / "out/b.csv"));
    int written = 0;
    int measurementsRefused = 0;
    for (long megabytes = 296; megabytes <= 424; megabytes += 8) {
        fs::remove_all(folder / "out");
        fs::create_directory(folder / "out");
        ToolRun run = runTool(prlimit, underLimit(megabytes, oneFrame, rtbench), scratch.path,
                              oneThreadDriver);
        const std::string err = withoutLinesStarting(run.err, "rtbench: configuration ");
        SCOPED_TRACE(std::to_string(megabytes) + " MB: status " +
                     std::to_string(run.exitStatus) + ", signal " + std::to_string(run.signal) +
                     ", stderr: " + err);
        ASSERT_FALSE(run.timedOut);
        if (run.exitStatus == 0) {
            EXPECT_EQ(lineCount(readText(folder / "out/b.csv")), csvLines);
            ++written;
            continue;
        }
        EXPECT_EQ(folderEntries((folder / "out").string()), std::set<std::string>());
        if (run.signal != 0)
            continue;  // inside the OpenGL driver, as above
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(lineCount(err), 1u);
        measurementsRefused += err.find("no memory left for the measurements") != std::string::npos;
    }
    EXPECT_GT(written, 0);
    EXPECT_GT(measurementsRefused, 0);
}
#endif

// rtshot as a user of its own with at most processes processes and threads, counted over all
// of that user's. The superuser is not held to the limit, so a superuser's test runs the tool
// as a user id that nothing else on the machine uses; anyone else's counts their other
// processes too, which only makes the limit tighter.
uid_t ownUser()
{
    return uid_t(2000000000 + getpid() % 100000);
}

std::vector<std::string> asOwnUser()
{
    const std::string user = std::to_string(ownUser());
    return {"--reuid=" + user, "--regid=" + user, "--clear-groups"};
}

std::vector<std::string> underProcessLimit(int processes, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command;
    if (geteuid() == 0) {
        command = asOwnUser();
        command.push_back(prlimit);
    }
    command.push_back("--nproc=" + std::to_string(processes));
    command.push_back(rtshot);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

const std::string setpriv = "/usr/bin/setpriv";

// Without it the driver would be told nothing, and a hang is what the test looks for.
class ShortThreads : public ToolFolder {
protected:
    void SetUp() override
    {
        ToolFolder::SetUp();
        unsetenv("LP_NUM_THREADS");
    }
    std::string launcher() const { return geteuid() == 0 ? setpriv : prlimit; }
};

const std::vector<std::string> smallFrame = {"--scene", "spheres", "--png", "f.png",
                                             "--samples", "f.samples"};

// LeakSanitizer's check at the end needs a thread of its own, which the limit refuses.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(ShortThreads, FewProcessesStillGiveTheFrame)
{
    ASSERT_TRUE(fs::exists(prlimit)) << prlimit << " (util-linux) is needed";
    ToolRun whole = runTool(rtshot, smallFrame, scratch.path);
    ASSERT_EQ(whole.exitStatus, 0) << whole.err;
    const std::string picture = readText(folder / "f.png");
    const std::string samples = readText(folder / "f.samples");
    if (geteuid() == 0) {
        ASSERT_TRUE(fs::exists(setpriv)) << setpriv << " (util-linux) is needed";
        ASSERT_EQ(chown(scratch.path.c_str(), ownUser(), gid_t(ownUser())), 0);
        // Through the same launchers as the frames below: prlimit, unlike setpriv, is refused
        // a tool in a folder that only root may enter (a clone under mktemp -d, say).
        ToolRun run = runTool(setpriv, underProcessLimit(1000, {"--version"}), scratch.path);
        if (run.exitStatus != 0)
            GTEST_SKIP() << "rtshot cannot be run as user " << ownUser() << ": " << run.err;
    }

    for (int processes : {1, 2, 4, 8}) {
        fs::remove(folder / "f.png");
        fs::remove(folder / "f.samples");
        ToolProcess process =
            startTool(launcher(), underProcessLimit(processes, smallFrame), scratch.path);
        // A frame takes well under a second: the deadline only keeps a hang from lasting.
        ToolRun run = finishTool(process, 60);
        SCOPED_TRACE(std::to_string(processes) + " processes: status " +
                     std::to_string(run.exitStatus) + ", stderr: " + run.err);
        ASSERT_FALSE(run.timedOut) << "a hang";
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(readText(folder / "f.png"), picture);
        EXPECT_EQ(readText(folder / "f.samples"), samples);
    }
}
#endif

}  // namespace
