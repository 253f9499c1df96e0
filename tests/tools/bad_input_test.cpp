// bad_input_test.cpp -- rtshot and rtbench against bad help pictures, bad options and
// unwritable outputs: a clear message, the right exit status, and no partial file
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/run_tool.h"
#include "tools/common/image.h"

namespace {

namespace fs = std::filesystem;

constexpr int exitBadUse = 2;

// The help quad of a 640 x 480 frame: 256 pixels against the right edge, 192 from the bottom.
constexpr int frameWidth = 640;
constexpr int frameHeight = 480;
constexpr int quadLeft = frameWidth - 256;
constexpr int quadTop = frameHeight - 192;  // rows counted from the top, as PNG stores them
constexpr int quadWidth = 256;
constexpr int quadHeight = 192;

// Names in the folder, hidden files included (a temporary file left behind would be one).
std::set<std::string> folderEntries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A temporary folder per test with the program's own help picture, removed afterwards.
class ToolFolder : public ::testing::Test {
protected:
    void SetUp() override { copyHelpPictureInto(scratch.path, SOURCE_DIR); }
    ScratchFolder scratch;
    fs::path folder = scratch.path;
};

// ---- Help pictures ----

struct Rgb {
    unsigned char r, g, b;
};

// Writes a BMP of the given depth (8 with a palette, 24 or 32) whose pixel (x, y), y counted
// from the top, has colour(x, y). The 8-bit palette holds the distinct colours in order.
void writeBmp(const fs::path& path, int width, int height, int bits, bool topDown,
              const std::function<Rgb(int, int)>& colour)
{
    std::vector<Rgb> palette;
    auto paletteIndex = [&](Rgb c) {
        for (size_t i = 0; i < palette.size(); ++i)
            if (palette[i].r == c.r && palette[i].g == c.g && palette[i].b == c.b)
                return static_cast<unsigned char>(i);
        palette.push_back(c);
        return static_cast<unsigned char>(palette.size() - 1);
    };
    size_t rowBytes = (size_t(width) * bits / 8 + 3) / 4 * 4;
    std::vector<unsigned char> data(rowBytes * size_t(height), 0);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        int y = topDown ? fileRow : height - 1 - fileRow;
        unsigned char* row = &data[size_t(fileRow) * rowBytes];
        for (int x = 0; x < width; ++x) {
            Rgb c = colour(x, y);
            if (bits == 8) {
                row[x] = paletteIndex(c);
            } else {
                unsigned char* p = row + size_t(x) * (bits / 8);
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                if (bits == 32)
                    p[3] = 0xFF;
            }
        }
    }
    std::vector<unsigned char> paletteBytes;
    if (bits == 8) {
        palette.resize(256, Rgb{0, 0, 0});
        for (Rgb c : palette)
            paletteBytes.insert(paletteBytes.end(), {c.b, c.g, c.r, 0});
    }
    auto put32 = [](std::vector<unsigned char>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<unsigned char>(x >> (8 * i)));
    };
    auto put16 = [](std::vector<unsigned char>& v, uint32_t x) {
        v.push_back(static_cast<unsigned char>(x));
        v.push_back(static_cast<unsigned char>(x >> 8));
    };
    uint32_t offset = 14 + 40 + uint32_t(paletteBytes.size());
    std::vector<unsigned char> file = {'B', 'M'};
    put32(file, offset + uint32_t(data.size()));
    put32(file, 0);
    put32(file, offset);
    put32(file, 40);
    put32(file, uint32_t(width));
    put32(file, uint32_t(topDown ? -height : height));
    put16(file, 1);
    put16(file, uint32_t(bits));
    put32(file, 0);
    put32(file, uint32_t(data.size()));
    put32(file, 2835);
    put32(file, 2835);
    put32(file, bits == 8 ? 256 : 0);
    put32(file, 0);
    file.insert(file.end(), paletteBytes.begin(), paletteBytes.end());
    file.insert(file.end(), data.begin(), data.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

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

std::vector<std::string> shotArguments()
{
    return {"--scene", "boxes", "--resolution", "160x120", "--png", "frame.png"};
}

const std::string rtshot = RTSHOT_PATH;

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

const unsigned char* pixelAt(const RgbaImage& image, int x, int y)
{
    return &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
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
        fs::copy_file(fs::path(SOURCE_DIR) / "tests/fuzz/corpus" / (kind + ".bmp"), keys);

    ToolRun run = runTool(rtshot, shotArguments(), folder);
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
    writeBmp(keys, c.width, c.height, 24, false, [](int, int) { return Rgb{0, 0, 0}; });
    ToolRun under = runTool(rtshot, shotArguments(), folder);
    ASSERT_EQ(under.exitStatus, 0) << under.err;
    RgbaImage underFrame = readFrame(folder / "frame.png");
    fs::remove(folder / "frame.png");

    int w = c.width;
    int h = c.height;
    writeBmp(keys, w, h, c.bits, c.topDown, [w, h](int x, int y) {
        // A 1 x 1 picture is one colour over the whole quad.
        return w == 1 ? Rgb{patternLevel, 0, 0} : quadrantPattern(x, y, w, h);
    });
    ToolRun run = runTool(rtshot, shotArguments(), folder);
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

// ---- Options and output paths ----

const std::string rtbench = RTBENCH_PATH;

enum class Tool { rtshot, rtbench };

const std::string& toolPath(Tool tool)
{
    return tool == Tool::rtshot ? rtshot : rtbench;
}
const char* toolName(Tool tool)
{
    return tool == Tool::rtshot ? "rtshot" : "rtbench";
}

struct OptionCase {
    const char* name;
    Tool tool;
    std::vector<std::string> arguments;  // after an output option that would otherwise work
};

void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

// An output the tool would write if the rest of the request were good, so that a refusal
// that still leaves a file behind shows up.
std::vector<std::string> withOutput(Tool tool, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all;
    if (tool == Tool::rtshot)
        all = {"--png", "frame.png"};
    else
        all = {"--quick", "--ticks", "1", "--csv", "bench.csv"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

// The progress lines that rtbench writes on stderr before a failure found once the work is
// done, one per finished configuration; what follows them is returned in rest.
std::string progressLinesBefore(const std::string& err, std::string& rest)
{
    size_t end = err.size() >= 2 ? err.rfind('\n', err.size() - 2) : std::string::npos;
    std::string progress = end == std::string::npos ? "" : err.substr(0, end + 1);
    rest = err.substr(progress.size());
    return progress;
}

// One line on stderr naming the tool, status 2, and no file of any name left in the folder.
// A refused request prints nothing else; an output that fails only once the work is done
// may follow what the work printed (and, on stderr, rtbench's progress).
enum class Found { beforeWork, afterWork };
void expectRefusal(const ToolRun& run, Tool tool, const fs::path& folder,
                   const std::set<std::string>& before, Found found)
{
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, exitBadUse) << run.err;
    std::string error = run.err;
    if (found == Found::afterWork) {
        std::stringstream progress(progressLinesBefore(run.err, error));
        for (std::string line; std::getline(progress, line);)
            EXPECT_EQ(line.rfind("rtbench: configuration ", 0), 0u) << run.err;
    }
    EXPECT_EQ(lineCount(error), 1u) << run.err;
    EXPECT_EQ(error.rfind(std::string(toolName(tool)) + ": ", 0), 0u) << run.err;
    if (found == Found::beforeWork) {
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(folderEntries(folder), before) << "a file was left behind";
}

class BadOption : public ToolFolder, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(BadOption, RefusedWithStatus2AndNothingWritten)
{
    const OptionCase& c = GetParam();
    std::set<std::string> before = folderEntries(folder);
    ToolRun run = runTool(toolPath(c.tool), withOutput(c.tool, c.arguments), folder);
    expectRefusal(run, c.tool, folder, before, Found::beforeWork);
}

using Args = std::vector<std::string>;
constexpr Tool shot = Tool::rtshot;
constexpr Tool bench = Tool::rtbench;
INSTANTIATE_TEST_SUITE_P(
    Options, BadOption,
    ::testing::Values(
        OptionCase{"rtshot_unknown_option", shot, Args{"--scene", "boxes", "--bogus"}},
        OptionCase{"rtshot_unknown_short_option", shot, Args{"--scene", "boxes", "-x"}},
        OptionCase{"rtshot_stray_argument", shot, Args{"--scene", "boxes", "frame2.png"}},
        OptionCase{"rtshot_no_scene", shot, Args{}},
        OptionCase{"rtshot_unknown_scene", shot, Args{"--scene", "teapot"}},
        OptionCase{"rtshot_value_missing", shot, Args{"--scene"}},
        OptionCase{"rtshot_tick_too_large", shot, Args{"--scene", "boxes", "--tick", "4294967296"}},
        OptionCase{"rtshot_tick_negative", shot, Args{"--scene", "boxes", "--tick", "-1"}},
        OptionCase{"rtshot_tick_empty", shot, Args{"--scene", "boxes", "--tick", ""}},
        OptionCase{"rtshot_tick_not_a_number", shot, Args{"--scene", "boxes", "--tick", "12ms"}},
        OptionCase{"rtshot_resolution_not_in_table", shot,
                   Args{"--scene", "boxes", "--resolution", "100x100"}},
        OptionCase{"rtshot_resolution_garbled", shot,
                   Args{"--scene", "boxes", "--resolution", "640*480"}},
        OptionCase{"rtshot_grid_not_a_power_of_two", shot, Args{"--scene", "boxes", "--grid", "3"}},
        OptionCase{"rtshot_grid_too_large", shot, Args{"--scene", "boxes", "--grid", "64"}},
        OptionCase{"rtshot_grid_zero", shot, Args{"--scene", "boxes", "--grid", "0"}},
        OptionCase{"rtshot_lights_three", shot, Args{"--scene", "boxes", "--lights", "3"}},
        OptionCase{"rtshot_lights_zero", shot, Args{"--scene", "boxes", "--lights", "0"}},
        OptionCase{"rtshot_window_zero_width", shot, Args{"--scene", "boxes", "--window", "0x480"}},
        OptionCase{"rtshot_window_huge", shot, Args{"--scene", "boxes", "--window", "99999x99999"}},
        OptionCase{"rtshot_window_overflowing", shot,
                   Args{"--scene", "boxes", "--window", "99999999999x2"}},
        OptionCase{"rtshot_overlays_unknown", shot,
                   Args{"--scene", "boxes", "--overlays", "everything"}},
        OptionCase{"rtbench_unknown_option", bench, Args{"--bogus"}},
        OptionCase{"rtbench_stray_argument", bench, Args{"boxes"}},
        OptionCase{"rtbench_value_missing", bench, Args{"--scene"}},
        OptionCase{"rtbench_unknown_scene", bench, Args{"--scene", "teapot"}},
        OptionCase{"rtbench_ticks_zero", bench, Args{"--ticks", "0"}},
        OptionCase{"rtbench_ticks_too_many", bench, Args{"--ticks", "100001"}},
        OptionCase{"rtbench_ticks_negative", bench, Args{"--ticks", "-5"}},
        OptionCase{"rtbench_grid_reference", bench, Args{"--grid", "1"}},
        OptionCase{"rtbench_grid_not_a_power_of_two", bench, Args{"--grid", "3"}},
        OptionCase{"rtbench_resolution_not_in_table", bench, Args{"--resolution", "100x100"}},
        OptionCase{"rtbench_window_zero", bench, Args{"--window", "0x0"}},
        OptionCase{"rtbench_lights_three", bench, Args{"--lights", "3"}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

class UnwritableOutput : public ToolFolder, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(UnwritableOutput, RefusedWithStatus2AndNoPartialFile)
{
    const OptionCase& c = GetParam();
    std::ofstream(folder / "plain_file") << "not a folder\n";
    fs::create_directory(folder / "a_folder");
    std::vector<std::string> arguments;
    if (c.tool == Tool::rtshot)
        arguments = {"--scene", "boxes", "--resolution", "160x120"};
    else
        arguments = {"--quick", "--scene", "boxes", "--ticks", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::set<std::string> before = folderEntries(folder);
    expectRefusal(runTool(toolPath(c.tool), arguments, folder), c.tool, folder, before,
                  Found::afterWork);
    EXPECT_TRUE(fs::is_empty(folder / "a_folder"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnwritableOutput,
    ::testing::Values(
        OptionCase{"rtshot_folder_missing", shot, Args{"--png", "no_such_folder/frame.png"}},
        OptionCase{"rtshot_parent_is_a_file", shot, Args{"--png", "plain_file/frame.png"}},
        OptionCase{"rtshot_path_is_a_folder", shot, Args{"--png", "a_folder"}},
        OptionCase{"rtshot_empty_path", shot, Args{"--png", ""}},
        OptionCase{"rtshot_second_output_unwritable", shot,
                   Args{"--png", "frame.png", "--samples", "no_such_folder/samples.tsv"}},
        OptionCase{"rtshot_first_output_unwritable", shot,
                   Args{"--png", "no_such_folder/frame.png", "--samples", "samples.tsv"}},
        OptionCase{"rtshot_both_outputs_one_file", shot,
                   Args{"--png", "frame.png", "--samples", "frame.png"}},
        OptionCase{"rtbench_folder_missing", bench, Args{"--csv", "no_such_folder/bench.csv"}},
        OptionCase{"rtbench_parent_is_a_file", bench, Args{"--frames", "plain_file/frames.txt"}},
        OptionCase{"rtbench_path_is_a_folder", bench, Args{"--csv", "a_folder"}},
        OptionCase{"rtbench_empty_path", bench, Args{"--csv", ""}},
        OptionCase{"rtbench_second_output_unwritable", bench,
                   Args{"--csv", "bench.csv", "--frames", "no_such_folder/frames.txt"}},
        OptionCase{"rtbench_both_outputs_one_file", bench,
                   Args{"--csv", "bench.csv", "--frames", "bench.csv"}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

}  // namespace
