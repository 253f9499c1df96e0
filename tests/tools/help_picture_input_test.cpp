// help_picture_input_test.cpp -- ./data/keys.bmp as rtshot reads it (the programs read it
// through the same loader): a bad picture gives a message naming the file and a white quad,
// an unusual one is shown exactly or refused clearly, a path that is not a regular file is
// refused at once, and a file larger than its picture is read no further than the picture,
// with memory bounded by the picture
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "tests/support/bmp_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/tools/shot.h"
#include "tools/common/image.h"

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

// A file of size bytes that starts with these bytes; the rest is a hole that reads as zeros.
void writeSparse(const fs::path& path, const std::string& start, uint64_t size)
{
    std::ofstream(path, std::ios::binary) << start;
    fs::resize_file(path, size);
}

class HelpFile : public ToolFolder {
protected:
    void SetUp() override
    {
        // The frame and the memory of a run with the program's own picture, to compare with.
        ToolFolder::SetUp();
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

    fs::path keys = folder / "data" / "keys.bmp";
    std::string usualFrame;
    long usualPeakKb = 0;
};

// ---- Pictures that are bad or unusual ----

// The help quad of a 640 x 480 frame: 256 pixels against the right edge, 192 from the bottom.
constexpr int frameWidth = 640;
constexpr int frameHeight = 480;
constexpr int quadLeft = frameWidth - 256;
constexpr int quadTop = frameHeight - 192;  // rows counted from the top, as PNG stores them
constexpr int quadWidth = 256;
constexpr int quadHeight = 192;

constexpr unsigned char patternLevel = 96;

// Red top left, blue bottom right, black elsewhere: a flip, a mirror, a sheared row or a
// swapped channel each puts colour where there should be none.
Rgb quadrantPattern(int x, int y, int width, int height)
{
    bool left = x < width / 2;
    bool top = y < height / 2;
    if (left && top)
        return {patternLevel, 0, 0};
    if (!left && !top)
        return {0, 0, patternLevel};
    return {0, 0, 0};
}

// The help-picture message of the frame's set-up, as the offscreen platform writes it.
bool namesHelpFile(const std::string& err)
{
    return err.find("data/keys.bmp") != std::string::npos;
}

RgbaImage readFrame(const fs::path& path)
{
    RgbaImage image;
    std::string error;
    EXPECT_TRUE(readPng(path.string(), image, error)) << error;
    EXPECT_EQ(image.width, frameWidth);
    EXPECT_EQ(image.height, frameHeight);
    return image;
}

// Every pixel of the help quad is white: the picture was not loaded.
void expectWhiteQuad(const RgbaImage& frame)
{
    for (int y = quadTop; y < quadTop + quadHeight; ++y)
        for (int x = quadLeft; x < quadLeft + quadWidth; ++x) {
            const unsigned char* p = pixelAt(frame, x, y);
            ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255)
                << "pixel " << x << "," << y << " of the help quad is not white";
        }
}

// The help quad shows the quadrant pattern added onto the frame drawn under a black picture.
// Pixels near the quadrant borders are skipped: filtering blends them.
void expectPatternOver(const RgbaImage& frame, const RgbaImage& under)
{
    constexpr int margin = 8;
    int checked = 0;
    for (int y = quadTop; y < quadTop + quadHeight; ++y)
        for (int x = quadLeft; x < quadLeft + quadWidth; ++x) {
            int qx = x - quadLeft;
            int qy = y - quadTop;
            if (std::abs(qx - quadWidth / 2) < margin || std::abs(qy - quadHeight / 2) < margin ||
                qx < margin || qy < margin || qx >= quadWidth - margin ||
                qy >= quadHeight - margin)
                continue;
            Rgb add = quadrantPattern(qx, qy, quadWidth, quadHeight);
            const unsigned char* p = pixelAt(frame, x, y);
            const unsigned char* base = pixelAt(under, x, y);
            const unsigned char want[3] = {
                static_cast<unsigned char>(std::min(255, base[0] + add.r)),
                static_cast<unsigned char>(std::min(255, base[1] + add.g)),
                static_cast<unsigned char>(std::min(255, base[2] + add.b))};
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(std::abs(int(p[c]) - int(want[c])), 2)
                    << "channel " << c << " of pixel " << x << "," << y << ": got " << int(p[c])
                    << ", picture over the scene gives " << int(want[c]);
            ++checked;
        }
    EXPECT_GT(checked, 30000);
}

// What rtshot does with a help picture that is not a valid one.
class BadHelpPicture : public ToolFolder, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadHelpPicture, MessageNamingTheFileAndAWhiteQuad)
{
    std::string kind = GetParam();
    fs::path keys = folder / "data" / "keys.bmp";
    fs::remove(keys);
    if (kind == "directory")
        fs::create_directory(keys);
    else if (kind != "missing")
        fs::copy_file(fs::path(sourceRoot()) / "tests/fuzz/corpus" / (kind + ".bmp"), keys);

    ToolRun run = runTool(rtshot, shot, folder);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(namesHelpFile(run.err)) << "stderr: " << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    ASSERT_TRUE(fs::exists(folder / "frame.png"));
    expectWhiteQuad(readFrame(folder / "frame.png"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadHelpPicture,
                         ::testing::Values("missing", "directory", "empty", "truncated_pixels",
                                           "truncated_last_row", "truncated_info_header", "text",
                                           "png_signature", "huge_dimensions", "huge_width",
                                           "min_int_height", "overflow_row_size", "zero_width",
                                           "offset_past_end"));

// Pictures a BMP reader meets that are valid files but unusual for the help picture: each
// is either shown exactly as drawn or refused with a message naming the file.
struct PictureCase {
    const char* name;
    int width;
    int height;
    int bits;
    bool topDown;
    bool mustLoad;  // the ordinary 24-bit bottom-up picture is never refused
};

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnusualHelpPicture : public ToolFolder,
                           public ::testing::WithParamInterface<PictureCase> {};

TEST_P(UnusualHelpPicture, ShownExactlyOrRefusedClearly)
{
    const PictureCase& c = GetParam();
    fs::path keys = folder / "data" / "keys.bmp";

    // The frame with a black picture of the same size: the scene under the quad.
    writeBmp(keys.string(), c.width, c.height, 24, false, [](int, int) { return Rgb{0, 0, 0}; });
    ToolRun under = runTool(rtshot, shot, folder);
    ASSERT_EQ(under.exitStatus, 0) << under.err;
    RgbaImage underFrame = readFrame(folder / "frame.png");
    fs::remove(folder / "frame.png");

    int w = c.width;
    int h = c.height;
    writeBmp(keys.string(), w, h, c.bits, c.topDown, [w, h](int x, int y) {
        // A 1 x 1 picture is one colour over the whole quad.
        return w == 1 ? Rgb{patternLevel, 0, 0} : quadrantPattern(x, y, w, h);
    });
    ToolRun run = runTool(rtshot, shot, folder);
    EXPECT_EQ(run.signal, 0);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    RgbaImage frame = readFrame(folder / "frame.png");
    if (namesHelpFile(run.err)) {
        EXPECT_FALSE(c.mustLoad) << run.err;
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
        expectWhiteQuad(frame);
        return;
    }
    EXPECT_EQ(run.err, "");
    if (w == 1) {
        const unsigned char* p = pixelAt(frame, quadLeft + 100, quadTop + 100);
        const unsigned char* base = pixelAt(underFrame, quadLeft + 100, quadTop + 100);
        EXPECT_NEAR(p[0], std::min(255, base[0] + patternLevel), 2);
        EXPECT_NEAR(p[1], base[1], 2);
        EXPECT_NEAR(p[2], base[2], 2);
        return;
    }
    expectPatternOver(frame, underFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, UnusualHelpPicture,
    ::testing::Values(PictureCase{"rgb24_256x192", 256, 192, 24, false, true},
                      PictureCase{"rgb24_odd_width_255x191", 255, 191, 24, false, false},
                      PictureCase{"rgb24_width_254", 254, 192, 24, false, false},
                      PictureCase{"rgb24_top_down", 256, 192, 24, true, false},
                      PictureCase{"rgb24_1x1", 1, 1, 24, false, false},
                      PictureCase{"pal8_256x192", 256, 192, 8, false, false},
                      PictureCase{"rgb32_256x192", 256, 192, 32, false, false}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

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
    writeSparse(keys, readText(fs::path(sourceRoot()) / "data" / "keys.bmp"), uint64_t(2) << 30);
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
