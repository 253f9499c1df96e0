// output_files_test.cpp -- the files rtshot and rtbench write, against every kind of target:
// devices and FIFOs written directly and never replaced, symlinks, standard output that
// fails, the longest legal names, permission bits, closed standard descriptors, write errors,
// and signals in the middle of a write
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tools/common/image.h"

namespace {

namespace fs = std::filesystem;

const std::string rtshot = RTSHOT_PATH;
const std::string rtbench = RTBENCH_PATH;
constexpr int exitBadUse = 2;
// How rtbench's progress lines start, which come before a message of a failure found once
// frames were measured.
const char* const progressLine = "rtbench: configuration ";

using Args = std::vector<std::string>;

// A small, quick frame; the outputs are added by each test.
Args shotOf(const Args& outputs)
{
    Args all = {"--scene", "boxes", "--resolution", "160x120", "--grid", "8"};
    all.insert(all.end(), outputs.begin(), outputs.end());
    return all;
}

// One quick benchmark configuration.
Args benchOf(const Args& outputs)
{
    Args all = {"--scene", "boxes", "--resolution", "160x120", "--grid", "8", "--ticks", "1"};
    all.insert(all.end(), outputs.begin(), outputs.end());
    return all;
}

// What is in the folder besides the known names: a temporary file, whatever its name.
std::vector<std::string> strayEntries(const fs::path& folder, const std::set<std::string>& known)
{
    std::vector<std::string> found;
    for (const std::string& name : folderEntries(folder))
        if (known.count(name) == 0)
            found.push_back(name);
    return found;
}

// The tool run with its standard output on stdoutPath, or captured when that is empty.
ToolRun runWithStdoutOn(const std::string& tool, const Args& arguments, const fs::path& folder,
                        const std::string& stdoutPath)
{
    ToolLaunch launch;
    launch.stdoutPath = stdoutPath;
    ToolProcess process = startTool(tool, arguments, folder.string(), launch);
    return finishTool(process);
}

bool isPng(const std::string& bytes)
{
    return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0;
}

const std::string samplesHeader = "column\trow\tsignature\tred\tgreen\tblue\n";

// A fresh folder per test, with the program's help picture.
using OutputFolder = ToolFolder;

// The samples text of the small frame, written to a plain file in folder: what any target
// must get.
std::string referenceSamples(const fs::path& folder)
{
    ToolRun run = runTool(rtshot, shotOf({"--samples", "reference.txt"}), folder);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::string text = readText(folder / "reference.txt");
    fs::remove(folder / "reference.txt");
    return text;
}

// ---- Targets that are not regular files, and symlinks ----
// (Those that are refused, a socket, a FIFO nobody reads and a symlink to a folder, are
// refused by the tools' output checks: see rtshot_refusals_test and rtbench_refusals_test.)

struct TargetCase {
    const char* name;
    const char* tool;  // "rtshot" (--samples TARGET) or "rtbench" (--csv TARGET)
    const char* kind;  // what TARGET is made as
};

void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutputTarget : public OutputFolder, public ::testing::WithParamInterface<TargetCase> {};

// Reads a FIFO in a thread of the test, as a pipeline's reader would. It is opened before the
// tool starts, without waiting for a writer, and read until the tool has ended.
class FifoReader {
public:
    explicit FifoReader(const fs::path& fifo)
        : descriptor(open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), thread([this] { readAll(); })
    {
    }
    // Everything the FIFO carried, once the tool has ended.
    std::string finish()
    {
        toolEnded = true;
        thread.join();
        if (descriptor >= 0)
            close(descriptor);
        return text;
    }

private:
    void readAll()
    {
        char buffer[65536];
        while (descriptor >= 0) {
            bool ended = toolEnded;  // read before the last drain, so that nothing is missed
            ssize_t got = read(descriptor, buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, size_t(got));
                continue;
            }
            if (ended)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int descriptor;
    std::atomic<bool> toolEnded{false};
    std::string text;
    std::thread thread;
};

TEST_P(OutputTarget, WrittenThroughAndNeverReplaced)
{
    const TargetCase& c = GetParam();
    const std::string kind = c.kind;
    bool shot = std::string(c.tool) == "rtshot";
    std::string expected = shot ? referenceSamples(folder) : "";
    fs::path target = folder / "target";
    fs::path pointee = folder / "pointee.txt";
    if (kind == "fifo") {
        ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
    } else if (kind == "symlink to a file") {
        writeText(pointee, "earlier\n");
        fs::create_symlink("pointee.txt", target);
    } else if (kind == "symlink to nothing") {
        fs::create_symlink("pointee.txt", target);
    }
    std::string kindBefore = kindOf(target);
    std::set<std::string> before = folderEntries(folder);

    std::unique_ptr<FifoReader> reader;
    if (kind == "fifo")
        reader = std::make_unique<FifoReader>(target);
    Args outputs = {shot ? "--samples" : "--csv", "target"};
    ToolRun run = runTool(shot ? rtshot : rtbench, shot ? shotOf(outputs) : benchOf(outputs),
                          folder);
    std::string arrived = reader ? reader->finish() : "";

    EXPECT_FALSE(run.timedOut) << "the tool hung";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(kindOf(target), kindBefore) << "the target was replaced";
    std::set<std::string> known = before;
    known.insert("pointee.txt");  // made through the dangling symlink
    EXPECT_EQ(strayEntries(folder, known), std::vector<std::string>{});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    if (!reader)
        arrived = readText(pointee);
    if (shot) {
        EXPECT_EQ(arrived, expected);
    } else {
        EXPECT_EQ(arrived.rfind("scene,", 0), 0u) << arrived.substr(0, 80);
    }
    if (kind == "symlink to a file" || kind == "symlink to nothing") {
        EXPECT_EQ(fs::read_symlink(target), "pointee.txt");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OutputTarget,
    ::testing::Values(
        TargetCase{"rtshot_fifo_with_reader", "rtshot", "fifo"},
        TargetCase{"rtshot_symlink_to_a_file", "rtshot", "symlink to a file"},
        TargetCase{"rtshot_symlink_to_nothing", "rtshot", "symlink to nothing"},
        TargetCase{"rtbench_fifo_with_reader", "rtbench", "fifo"},
        TargetCase{"rtbench_symlink_to_a_file", "rtbench", "symlink to a file"}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

// ---- "-", standard output ----

struct DashCase {
    const char* name;
    const char* tool;
    const char* option;  // the option given "-"
};

void PrintTo(const DashCase& c, std::ostream* os)
{
    *os << c.name;
}

class DashOutput : public OutputFolder, public ::testing::WithParamInterface<DashCase> {};

// What the option writes goes to standard output, in place of a file named "-", and comes
// before anything else the tool writes there.
TEST_P(DashOutput, WritesStandardOutput)
{
    const DashCase& c = GetParam();
    bool shot = std::string(c.tool) == "rtshot";
    std::set<std::string> before = folderEntries(folder);
    Args outputs = {c.option, "-"};
    if (shot)
        outputs.push_back("--stats");
    ToolRun run = runTool(shot ? rtshot : rtbench, shot ? shotOf(outputs) : benchOf(outputs),
                          folder);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(strayEntries(folder, before), std::vector<std::string>{});
    std::string option = c.option;
    if (option == "--samples") {
        std::string samples = referenceSamples(folder);
        EXPECT_EQ(run.out.substr(0, samples.size()), samples);
        EXPECT_EQ(run.out.find("raysTotal: ", samples.size()), samples.size());
    } else if (option == "--png") {
        EXPECT_TRUE(isPng(run.out));
        size_t end = run.out.find("IEND");
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(run.out.find("raysTotal: "), end + 8);  // after the end chunk's checksum
    } else {
        // The table's header, then the CSV's, then the rows of both as they are measured.
        EXPECT_NE(run.out.find(option == "--csv" ? "\nscene,width,height,grid,lights,window,"
                                                   "threads,draw,frames,"
                                                 : "\nscene,width,height,grid,lights,window,"
                                                   "threads,draw,tick,"),
                  std::string::npos)
            << run.out.substr(0, 400);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, DashOutput,
    ::testing::Values(DashCase{"rtshot_samples", "rtshot", "--samples"},
                      DashCase{"rtshot_png", "rtshot", "--png"},
                      DashCase{"rtbench_csv", "rtbench", "--csv"},
                      DashCase{"rtbench_frames", "rtbench", "--frames"}),
    [](const ::testing::TestParamInfo<DashCase>& info) { return info.param.name; });

// ---- Devices, in a private mount namespace: the system's own /dev is never a target ----

struct DeviceCase {
    const char* name;
    const char* tool;
    mode_t type;  // S_IFCHR or S_IFBLK
    unsigned major, minor;
    const char* option;    // the option that names the device
    int status;            // expected exit status
    const char* mentions;  // in the message, for a failure
};

void PrintTo(const DeviceCase& c, std::ostream* os)
{
    *os << c.name;
}

// What became of a run inside the namespace, sent back to the test through a pipe.
struct DeviceRun {
    bool made = false;
    std::string why;  // when the namespace could not be made
    int status = -1;
    int signal = 0;
    std::string kindAfter;
    size_t entriesAfter = 0;
    std::string err;
};

// In a child process with its own mount namespace: a tmpfs at folder/dev holding one device
// node made with mknod, the tool run against it, and what was left.
DeviceRun runAgainstDevice(const fs::path& folder, const DeviceCase& c)
{
    int channel[2];
    DeviceRun result;
    if (pipe(channel) != 0) {
        result.why = "no pipe";
        return result;
    }
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        auto send = [&](const std::string& text) {
            ssize_t ignored = write(channel[1], text.data(), text.size());
            (void)ignored;
        };
        fs::path dev = folder / "dev";
        fs::path node = dev / "node";
        fs::create_directory(dev);
        if (unshare(CLONE_NEWNS) != 0) {
            send(std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno));
            _exit(77);
        }
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dev.c_str(), "tmpfs", MS_NOSUID, "size=1m,mode=0755") != 0) {
            send(std::string("mount: ") + std::strerror(errno));
            _exit(77);
        }
        if (mknod(node.c_str(), c.type | 0666, makedev(c.major, c.minor)) != 0) {
            send(std::string("mknod: ") + std::strerror(errno));
            _exit(77);
        }
        bool shot = std::string(c.tool) == "rtshot";
        Args outputs = {c.option, "dev/node"};
        if (shot)
            outputs.insert(outputs.end(), {"--samples", "earlier.txt"});
        ToolRun run = runTool(shot ? rtshot : rtbench,
                              shot ? shotOf(outputs) : benchOf(outputs), folder.string());
        std::string report = std::to_string(run.exitStatus) + "\n" + std::to_string(run.signal) +
                             "\n" + kindOf(node) + "\n" +
                             std::to_string(folderEntries(dev).size()) + "\n" + run.err;
        send(report);
        _exit(0);
    }
    close(channel[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.why = WIFEXITED(status) && WEXITSTATUS(status) == 77 ? text : "the child failed";
        return result;
    }
    result.made = true;
    std::vector<std::string> lines;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    result.status = std::stoi(lines[0]);
    result.signal = std::stoi(lines[1]);
    result.kindAfter = lines[2];
    result.entriesAfter = std::stoul(lines[3]);
    result.err = text.substr(start);
    return result;
}

class OutputDevice : public OutputFolder, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(OutputDevice, WrittenDirectlyAndNeverReplaced)
{
    const DeviceCase& c = GetParam();
    writeText(folder / "earlier.txt", "earlier\n");
    DeviceRun run = runAgainstDevice(folder, c);
    if (!run.made)
        GTEST_SKIP() << "no private mount namespace here (needs root): " << run.why;
    std::string kind = c.type == S_IFCHR ? "character device" : "block device";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.kindAfter, kind) << "the device was replaced";
    EXPECT_EQ(run.entriesAfter, 1u) << "something was left beside the device";
    EXPECT_EQ(strayEntries(folder, {"data", "dev", "earlier.txt"}), std::vector<std::string>{});
    if (c.status != 0) {
        EXPECT_EQ(lineCount(withoutLinesStarting(run.err, progressLine)), 1u) << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
        // All or none: the other output kept its earlier content.
        EXPECT_EQ(readText(folder / "earlier.txt"), "earlier\n");
    } else if (std::string(c.tool) == "rtshot") {
        EXPECT_EQ(readText(folder / "earlier.txt").rfind(samplesHeader, 0), 0u);
    }
}

const char* const noSpace = std::strerror(ENOSPC);

INSTANTIATE_TEST_SUITE_P(
    Nodes, OutputDevice,
    ::testing::Values(
        DeviceCase{"rtshot_png_to_null", "rtshot", S_IFCHR, 1, 3, "--png", 0, ""},
        DeviceCase{"rtshot_png_to_full", "rtshot", S_IFCHR, 1, 7, "--png", exitBadUse, noSpace},
        DeviceCase{"rtshot_png_to_block_device", "rtshot", S_IFBLK, 7, 200, "--png", exitBadUse,
                   "block device"},
        DeviceCase{"rtbench_csv_to_null", "rtbench", S_IFCHR, 1, 3, "--csv", 0, ""},
        DeviceCase{"rtbench_frames_to_full", "rtbench", S_IFCHR, 1, 7, "--frames", exitBadUse,
                   noSpace}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

// ---- Standard output that fails: the request fails and writes nothing ----
// (Requests refused before any work, whatever their outputs name, are in
// rtshot_refusals_test and rtbench_refusals_test.)

struct RefusalCase {
    const char* name;
    const char* tool;
    Args outputs;  // "earlier.out" exists with earlier content and mode 0600
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutputRefusal : public OutputFolder, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OutputRefusal, LeavesTheEarlierFileUntouched)
{
    const RefusalCase& c = GetParam();
    writeText(folder / "earlier.out", "earlier\n");
    fs::permissions(folder / "earlier.out", fs::perms::owner_read | fs::perms::owner_write);
    std::set<std::string> before = folderEntries(folder);

    bool shot = std::string(c.tool) == "rtshot";
    ToolRun run = runWithStdoutOn(shot ? rtshot : rtbench,
                                  shot ? shotOf(c.outputs) : benchOf(c.outputs), folder,
                                  "/dev/full");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, exitBadUse) << run.err;
    EXPECT_EQ(lineCount(withoutLinesStarting(run.err, progressLine)), 1u) << run.err;
    EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
    EXPECT_EQ(folderEntries(folder), before) << "a file was left or made";
    EXPECT_EQ(readText(folder / "earlier.out"), "earlier\n");
    EXPECT_EQ(fs::status(folder / "earlier.out").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, OutputRefusal,
    ::testing::Values(
        RefusalCase{"rtshot_stats_to_a_full_stdout", "rtshot", {"--png", "earlier.out", "--stats"}},
        RefusalCase{"rtbench_table_to_a_full_stdout", "rtbench", {"--csv", "earlier.out"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// ---- Names: the longest legal ones, permission bits ----

TEST_F(OutputFolder, NamesOfUpTo255BytesAreWritten)
{
    std::string png = std::string(251, 'p') + ".png";
    std::string samples = std::string(247, 's') + ".samples";
    std::string csv = std::string(251, 'c') + ".csv";
    ASSERT_EQ(png.size(), 255u);
    ASSERT_EQ(samples.size(), 255u);
    ToolRun shot = runTool(rtshot, shotOf({"--png", png, "--samples", samples}), folder);
    EXPECT_EQ(shot.exitStatus, 0) << shot.err;
    ToolRun bench = runTool(rtbench, benchOf({"--csv", csv}), folder);
    EXPECT_EQ(bench.exitStatus, 0) << bench.err;
    EXPECT_TRUE(isPng(readText(folder / png)));
    EXPECT_EQ(readText(folder / samples).rfind(samplesHeader, 0), 0u);
    EXPECT_EQ(readText(folder / csv).rfind("scene,", 0), 0u);
    EXPECT_EQ(folderEntries(folder), (std::set<std::string>{"data", png, samples, csv}));
}

TEST_F(OutputFolder, ReplacedFilesKeepTheirPermissionBitsAndNewOnesFollowTheUmask)
{
    using fs::perms;
    struct Kept {
        const char* name;
        perms mode;
    };
    std::vector<Kept> kept = {{"private.png", perms::owner_read | perms::owner_write},
                              {"shared.samples", perms::owner_read | perms::owner_write |
                                                     perms::group_read | perms::others_read |
                                                     perms::others_write}};
    for (const Kept& k : kept) {
        writeText(folder / k.name, "earlier\n");
        fs::permissions(folder / k.name, k.mode);
    }
    mode_t mask = umask(0);
    umask(mask);
    ToolRun run = runTool(rtshot, shotOf({"--png", "private.png", "--samples",
                                          "shared.samples"}), folder);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(isPng(readText(folder / "private.png")));
    for (const Kept& k : kept)
        EXPECT_EQ(fs::status(folder / k.name).permissions(), k.mode) << k.name;

    run = runTool(rtshot, shotOf({"--png", "new.png"}), folder);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(fs::status(folder / "new.png").permissions(), perms(0666 & ~mask));
}

// A default ACL on a folder as the kernel stores it: user::rw-, user:nobody:rw-, group::r--,
// mask::rw-, other::r--. A file made there takes it, and its mode follows it, not the umask.
std::string defaultAclOfFolder()
{
    std::string acl;
    auto put = [&acl](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            acl += static_cast<char>(value >> (8 * i));
    };
    const uint32_t noId = 0xFFFFFFFF;
    const uint32_t nobody = 65534;
    put(2, 4);  // version
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    for (Entry e : {Entry{0x01, 6, noId}, Entry{0x02, 6, nobody}, Entry{0x04, 4, noId},
                    Entry{0x10, 6, noId}, Entry{0x20, 4, noId}}) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return acl;
}

std::string accessAclOf(const fs::path& path)
{
    char buffer[256];
    ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    return size < 0 ? std::string() : std::string(buffer, size_t(size));
}

// A new output is made as any program's new file there (mode 0666 as the umask or the folder's
// default ACL has it), not made private and then widened by a umask read by changing it.
TEST_F(OutputFolder, NewFilesAreMadeAsAnyNewFileThere)
{
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    const std::string acl = defaultAclOfFolder();
    if (setxattr(shared.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs on this file system: " << std::strerror(errno);
    int made = open((shared / "by_the_test").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(made, 0) << std::strerror(errno);
    close(made);
    ToolRun run = runTool(rtshot, shotOf({"--png", "shared/new.png", "--samples",
                                          "shared/new.samples"}), folder);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto expected = fs::status(shared / "by_the_test").permissions();
    EXPECT_EQ(fs::status(shared / "new.png").permissions(), expected);
    EXPECT_EQ(fs::status(shared / "new.samples").permissions(), expected);
    EXPECT_EQ(accessAclOf(shared / "new.png"), accessAclOf(shared / "by_the_test"));
}

// ---- Standard output ----

TEST_F(OutputFolder, FailedStandardOutputIsReportedWithItsCause)
{
    struct Case {
        const std::string& tool;
        Args arguments;
    };
    for (const Case& c : {Case{rtshot, shotOf({"--stats"})}, Case{rtshot, {"--help"}},
                          Case{rtbench, benchOf({})}, Case{rtbench, {"--help"}}}) {
        SCOPED_TRACE(c.tool + " " + c.arguments.back());
        ToolRun run = runWithStdoutOn(c.tool, c.arguments, folder, "/dev/full");
        EXPECT_EQ(run.exitStatus, exitBadUse) << run.err;
        EXPECT_EQ(lineCount(withoutLinesStarting(run.err, progressLine)), 1u) << run.err;
        EXPECT_NE(run.err.find(std::string("standard output: writing failed (") +
                               std::strerror(ENOSPC) + ")"),
                  std::string::npos)
            << run.err;
    }
}

// ---- Standard input, output or error closed at the start ----

// The tool run with one of its standard descriptors closed.
ToolRun runWithClosed(const std::string& tool, const Args& arguments, const fs::path& folder,
                      int descriptor)
{
    ToolLaunch launch;
    launch.closedDescriptor = descriptor;
    ToolProcess process = startTool(tool, arguments, folder.string(), launch);
    return finishTool(process);
}

size_t commasIn(const std::string& line)
{
    return static_cast<size_t>(std::count(line.begin(), line.end(), ','));
}

// A closed descriptor must not go to the first file the tool opens: the outputs hold what
// they hold with every descriptor open, and nothing of the tool's messages (rtshot's about
// the bad help picture, its statistics; rtbench's progress lines and table).
TEST_F(OutputFolder, ClosedStandardDescriptorsLeaveTheOutputsAlone)
{
    writeText(folder / "data" / "keys.bmp", "not a picture\n");
    const Args shot = shotOf({"--png", "k.png", "--samples", "k.samples", "--stats"});
    const Args bench = benchOf({"--csv", "d.csv", "--frames", "f.csv"});
    ToolRun shotReference = runTool(rtshot, shot, folder);
    ASSERT_EQ(shotReference.exitStatus, 0) << shotReference.err;
    ASSERT_NE(shotReference.err, "");
    ToolRun benchReference = runTool(rtbench, bench, folder);
    ASSERT_EQ(benchReference.exitStatus, 0) << benchReference.err;
    const std::string png = readText(folder / "k.png");
    const std::string samples = readText(folder / "k.samples");
    const std::vector<std::string> csv = linesOf(readText(folder / "d.csv"));
    const std::vector<std::string> frames = linesOf(readText(folder / "f.csv"));
    ASSERT_TRUE(isPng(png));
    ASSERT_EQ(samples.rfind(samplesHeader, 0), 0u);
    ASSERT_EQ(csv.size(), 3u);
    for (const char* name : {"k.png", "k.samples", "d.csv", "f.csv"})
        fs::remove(folder / name);

    // rtbench's figures hold times, which differ from run to run: their lines must be the
    // reference's in number, each with as many fields as the header, the header the same.
    auto expectFiguresLike = [](const std::vector<std::string>& lines,
                                const std::vector<std::string>& reference) {
        ASSERT_EQ(lines.size(), reference.size());
        EXPECT_EQ(lines[0], reference[0]);
        for (const std::string& line : lines) {
            EXPECT_EQ(commasIn(line), commasIn(reference[0])) << line;
            EXPECT_EQ(line.find("rtbench"), std::string::npos) << line;
        }
    };
    for (int descriptor : {0, 1, 2}) {
        SCOPED_TRACE("descriptor " + std::to_string(descriptor) + " closed");
        ToolRun run = runWithClosed(rtshot, shot, folder, descriptor);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        // Compared whole, without printing megabytes of a picture that differs.
        EXPECT_TRUE(readText(folder / "k.png") == png) << "the picture differs";
        EXPECT_TRUE(readText(folder / "k.samples") == samples) << "the samples differ";
        if (descriptor != 2) {
            EXPECT_EQ(run.err, shotReference.err);
        }
        if (descriptor != 1) {
            EXPECT_EQ(linesOf(run.out).size(), linesOf(shotReference.out).size());
        }

        run = runWithClosed(rtbench, bench, folder, descriptor);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        expectFiguresLike(linesOf(readText(folder / "d.csv")), csv);
        expectFiguresLike(linesOf(readText(folder / "f.csv")), frames);
        if (descriptor != 1) {
            EXPECT_EQ(linesOf(run.out).size(), linesOf(benchReference.out).size());
        }
        EXPECT_EQ(folderEntries(folder),
                  (std::set<std::string>{"data", "k.png", "k.samples", "d.csv", "f.csv"}));
    }
}

// A pipe whose reader goes away ends the tool as it ends any program at the head of a
// pipeline, by SIGPIPE, with no temporary file of its other output left.
TEST_F(OutputFolder, ReaderThatGoesAwayEndsTheToolBySigpipe)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    ToolLaunch toPipe;
    toPipe.stdoutDescriptor = ends[1];
    ToolProcess process =
        startTool(rtshot, shotOf({"--png", "f.png", "--stats"}), folder.string(), toPipe);
    close(ends[1]);
    ToolRun run = finishTool(process);
    EXPECT_EQ(run.signal, SIGPIPE) << "status " << run.exitStatus << ": " << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folderEntries(folder), (std::set<std::string>{"data"}));
}

// ---- Signals in the middle of a long write ----

struct SignalCase {
    const char* name;
    int signal;
    long tempBytes;  // sent once a temporary file holds this many bytes; -1: at once
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

// A sequence whose folder is renamed while the tool runs. The tool holds at its first picture,
// written to a FIFO of one page that the test reads only once the folder has moved, so the
// move always comes after the temporary files exist and before they are published. The
// publication then fails; the temporary files go all the same, from the folder where it is.
TEST_F(OutputFolder, TemporaryFilesGoWhenTheirFolderMovesDuringASequence)
{
    fs::create_directory(folder / "out");
    ASSERT_EQ(mkfifo((folder / "pictures").c_str(), 0644), 0);
    int reader = open((folder / "pictures").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    ToolProcess process = startTool(
        rtshot, shotOf({"--sequence", "3", "--png", "pictures", "--samples", "out/f.samples"}),
        folder.string());
    auto ended = [&process] {
        siginfo_t info{};
        return waitid(P_PID, id_t(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == process.pid;
    };
    while (strayEntries(folder / "out", {}).size() < 3 && !ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fs::rename(folder / "out", folder / "moved");
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    std::string pictures;
    char buffer[65536];
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
        pictures.append(buffer, size_t(got));
    close(reader);
    ToolRun run = finishTool(process);
    ASSERT_FALSE(run.timedOut);

    EXPECT_TRUE(isPng(pictures));
    EXPECT_EQ(run.exitStatus, exitBadUse);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_EQ(folderEntries(folder / "moved"), std::set<std::string>{}) << run.err;
}

class OutputSignal : public OutputFolder, public ::testing::WithParamInterface<SignalCase> {};

// The largest frame traced at every pixel: a samples file of about 36 MB, written for about a
// second, beside an earlier one that must stay whole until the new one is.
const Args longShot = {"--scene", "boxes", "--resolution", "1024x768", "--grid", "1",
                       "--png", "big.png", "--samples", "big.samples"};

const std::set<std::string> longShotNames = {"data", "big.png", "big.samples"};

long largestTemporaryFile(const fs::path& folder)
{
    long largest = -1;
    for (const std::string& name : strayEntries(folder, longShotNames)) {
        std::error_code missing;
        auto size = fs::file_size(folder / name, missing);
        if (!missing)
            largest = std::max(largest, long(size));
    }
    return largest;
}

TEST_P(OutputSignal, NoTemporaryFileAndNoHalfWrittenFile)
{
    const SignalCase& c = GetParam();
    writeText(folder / "big.samples", "earlier\n");
    ToolProcess process = startTool(rtshot, longShot, folder.string());
    // Waits for the moment, unless the tool ends first (then it is simply not reached).
    auto ended = [&process] {
        siginfo_t info{};
        return waitid(P_PID, id_t(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == process.pid;
    };
    while (c.tempBytes >= 0 && largestTemporaryFile(folder) < c.tempBytes && !ended())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(process.pid, c.signal);
    ToolRun run = finishTool(process);
    ASSERT_FALSE(run.timedOut);

    RecordProperty("endedBySignal", run.signal != 0 ? "yes" : "no, it was done first");
    EXPECT_EQ(strayEntries(folder, longShotNames), std::vector<std::string>{})
        << "a temporary file was left";
    std::string samples = readText(folder / "big.samples");
    bool published = samples != "earlier\n";
    if (run.signal != 0) {
        EXPECT_EQ(run.signal, c.signal);
    } else {
        // It was done before the signal came.
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(published);
    }
    // All or none, and never half a file: either the earlier file and no picture, or both
    // new and complete (the last of 1024 x 768 samples is the bottom right pixel).
    if (published) {
        EXPECT_EQ(samples.rfind(samplesHeader, 0), 0u);
        EXPECT_NE(samples.find("\n1023\t767\t"), std::string::npos) << "a half-written file";
        EXPECT_EQ(samples.back(), '\n');
        RgbaImage picture;
        std::string error;
        EXPECT_TRUE(readPng((folder / "big.png").string(), picture, error)) << error;
    } else {
        EXPECT_FALSE(fs::exists(folder / "big.png"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, OutputSignal,
    ::testing::Values(SignalCase{"sigterm_at_once", SIGTERM, -1},
                      SignalCase{"sigint_once_the_files_exist", SIGINT, 0},
                      SignalCase{"sighup_after_the_picture", SIGHUP, 50000},
                      SignalCase{"sigterm_in_the_samples", SIGTERM, 4000000},
                      SignalCase{"sigint_late_in_the_samples", SIGINT, 30000000}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

}  // namespace

namespace {

// A fault that ends the tool (in the OpenGL driver, where memory is short, say) takes the
// temporary files with it. The fault is sent here, in the middle of the samples' write; a real
// one takes the same handler (tests/tools/short_resources_test.cpp). No core file: it would
// land in the folder.
class OutputFault : public OutputFolder, public ::testing::WithParamInterface<int> {};

TEST_P(OutputFault, NoTemporaryFileAndTheEarlierFileIntact)
{
    const int fault = GetParam();
    writeText(folder / "big.samples", "earlier\n");
    Args limited = {"--core=0", rtshot};
    limited.insert(limited.end(), longShot.begin(), longShot.end());
    ToolProcess process = startTool("/usr/bin/prlimit", limited, folder.string());
    auto ended = [&process] {
        siginfo_t info{};
        return waitid(P_PID, id_t(process.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == process.pid;
    };
    while (largestTemporaryFile(folder) < 1000000 && !ended())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(process.pid, fault);
    ToolRun run = finishTool(process);
    ASSERT_FALSE(run.timedOut);

    const bool doneFirst = run.signal == 0 && run.exitStatus == 0;
    RecordProperty("endedByTheFault", doneFirst ? "no, it was done first" : "yes");
    if (doneFirst)
        return;
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer reports some of these itself and exits with a status instead.)
    EXPECT_EQ(run.signal, fault) << run.err;
#endif
    EXPECT_EQ(strayEntries(folder, longShotNames), std::vector<std::string>{})
        << "a temporary file was left";
    EXPECT_EQ(readText(folder / "big.samples"), "earlier\n");
    EXPECT_FALSE(fs::exists(folder / "big.png"));
}

INSTANTIATE_TEST_SUITE_P(Faults, OutputFault,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
