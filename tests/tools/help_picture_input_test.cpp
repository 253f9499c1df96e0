// help_picture_input_test.cpp -- ./data/keys.bmp as rtshot reads it (the programs read it through
// the same loader): a path that is not a regular file is refused at once, and a file larger
// than its picture is read no further than the picture, with memory bounded by the picture
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "tests/tools/run_tool.h"

namespace {

namespace fs = std::filesystem;

// Under AddressSanitizer freed memory is held in quarantine, so the resident size shows every
// allocation ever made: memory is then reported, not judged (as in the frame soak).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryJudged = false;
#else
constexpr bool memoryJudged = true;
#endif

const std::string rtshot = RTSHOT_PATH;
const std::vector<std::string> shot = {"--scene", "boxes", "--resolution", "160x120", "--png",
                                       "frame.png"};
// Deadline for a run that must not hang; a good run takes well under a second.
constexpr int hangDeadlineSeconds = 30;
constexpr long mebibyteKb = 1024;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 54 header bytes of a 24-bit bottom-up BMP of width x height.
std::string bmpHeader(int width, int height)
{
    uint32_t stride = (uint32_t(width) * 3 + 3) / 4 * 4;
    uint32_t offset = 54;
    std::string bytes = "BM";
    auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>(value >> (8 * i));
    };
    put(offset + stride * uint32_t(height), 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(stride * uint32_t(height), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    return bytes;
}

// A file of size bytes that starts with these bytes; the rest is a hole that reads as zeros.
void writeSparse(const fs::path& path, const std::string& start, uint64_t size)
{
    std::ofstream(path, std::ios::binary) << start;
    fs::resize_file(path, size);
}

class HelpFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The frame and the memory of a run with the program's own picture, to compare with.
        copyHelpPictureInto(scratch.path, SOURCE_DIR);
        ToolRun run = runTool(rtshot, shot, folder.string());
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        ASSERT_EQ(run.err, "");
        usualFrame = readText(folder / "frame.png");
        usualPeakKb = run.peakResidentKb;
        fs::remove(folder / "frame.png");
        fs::remove(keys);
    }

    ToolRun runShot()
    {
        ToolProcess process = startTool(rtshot, shot, folder.string());
        return finishTool(process, hangDeadlineSeconds);
    }

    ScratchFolder scratch;
    fs::path folder = scratch.path;
    fs::path keys = folder / "data" / "keys.bmp";
    std::string usualFrame;
    long usualPeakKb = 0;
};

// ---- Paths that are not regular files ----

class NotARegularFile : public HelpFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotARegularFile, RefusedAtOnceWithTheLoadersMessage)
{
    const std::string kind = GetParam();
    if (kind == "fifo") {
        ASSERT_EQ(mkfifo(keys.c_str(), 0644), 0);
    } else if (kind == "endless device") {
        // Read only: the system's /dev/zero is never written.
        fs::create_symlink("/dev/zero", keys);
    } else if (kind == "socket") {
        ASSERT_TRUE(makeSocketFile(keys.string()));
    }
    ToolRun run = runShot();
    EXPECT_FALSE(run.timedOut) << "rtshot hung on a " << kind;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("Bilddatei \"./data/keys.bmp\" konnte nicht geladen werden: keine "
                           "reguläre Datei"),
              std::string::npos)
        << run.err;
    // Nothing was read: the run takes no more memory than one with a good picture.
    if (memoryJudged) {
        EXPECT_LT(run.peakResidentKb, usualPeakKb + 32 * mebibyteKb);
    }
    EXPECT_TRUE(fs::exists(folder / "frame.png"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile,
                         ::testing::Values("fifo", "endless device", "socket"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// ---- Files that hold more than their reported size ----

// The kernel's own files (/proc, /sys) report a size of 0 whatever they hold: such a file is
// read as far as its headers need, as any file, and what is wrong with it is what is said.
// rtshot's own /proc/self/environ serves as one: its first entries are the test's bytes.
TEST_F(HelpFile, FileThatReportsNoSizeIsReadAsAnyFile)
{
    fs::create_symlink("/proc/self/environ", keys);
    ToolRun run = runShot();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("konnte nicht geladen werden: keine Windows-BMP-Datei"),
              std::string::npos)
        << run.err;

    // A small picture of stripes, drawn from a regular file, then from the environment.
    std::string picture = bmpHeader(8, 6);
    for (int i = 0; i < 8 * 6 * 3; ++i)
        picture += static_cast<char>(i % 5 == 0 ? 0 : 40 * (i % 7));
    fs::remove(keys);
    std::ofstream(keys, std::ios::binary) << picture;
    run = runShot();
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_EQ(run.err, "");
    const std::string fromRegularFile = readText(folder / "frame.png");
    fs::remove(keys);
    fs::remove(folder / "frame.png");
    fs::create_symlink("/proc/self/environ", keys);
    ToolLaunch launch;
    size_t start = 0;
    for (size_t zero; (zero = picture.find('\0', start)) != std::string::npos; start = zero + 1)
        launch.leadingEntries.push_back(picture.substr(start, zero - start));
    launch.leadingEntries.push_back(picture.substr(start));
    ToolProcess process = startTool(rtshot, shot, folder.string(), launch);
    run = finishTool(process, hangDeadlineSeconds);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(readText(folder / "frame.png") == fromRegularFile) << "not the same picture";
}

// ---- Files larger than their picture, and the largest pictures ----

TEST_F(HelpFile, FileLongerThanItsPictureIsReadOnlyAsFarAsThePicture)
{
    // The program's picture followed by a 2 GB hole.
    writeSparse(keys, readText(fs::path(SOURCE_DIR) / "data" / "keys.bmp"), uint64_t(2) << 30);
    ToolRun run = runShot();
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readText(folder / "frame.png"), usualFrame) << "not the usual picture";
    if (memoryJudged) {
        EXPECT_LT(run.peakResidentKb, usualPeakKb + 32 * mebibyteKb);
    }
}

TEST_F(HelpFile, LargestPictureLoadsWithinASmallMultipleOfItsSize)
{
    // All black (a hole), so the frame is the scene under a black picture.
    uint64_t pixelBytes = uint64_t(maxBitmapSide) * maxBitmapSide * 3;
    writeSparse(keys, bmpHeader(maxBitmapSide, maxBitmapSide), 54 + pixelBytes);
    ToolRun run = runShot();
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    long pictureKb = long(pixelBytes / 1024);
    RecordProperty("peakAboveUsualKb", std::to_string(run.peakResidentKb - usualPeakKb));
    if (memoryJudged) {
        EXPECT_LT(run.peakResidentKb, usualPeakKb + 4 * pictureKb)
            << "peak " << run.peakResidentKb << " kB, " << usualPeakKb
            << " kB with the usual picture";
    }
}

TEST_F(HelpFile, LargerPicturesAreRefusedBeforeAnyOfThemIsRead)
{
    struct Side {
        int width, height;
    };
    for (Side side : {Side{maxBitmapSide + 1, 1}, Side{1, maxBitmapSide + 1},
                      Side{16384, 16384}}) {
        SCOPED_TRACE(std::to_string(side.width) + " x " + std::to_string(side.height));
        uint64_t stride = (uint64_t(side.width) * 3 + 3) / 4 * 4;
        writeSparse(keys, bmpHeader(side.width, side.height), 54 + stride * side.height);
        ToolRun run = runShot();
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find("ungültige Bildgröße"), std::string::npos) << run.err;
        if (memoryJudged) {
            EXPECT_LT(run.peakResidentKb, usualPeakKb + 32 * mebibyteKb);
        }
        fs::remove(keys);
    }
}

}  // namespace
