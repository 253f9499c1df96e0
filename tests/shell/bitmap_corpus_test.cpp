// bitmap_corpus_test.cpp -- the help-picture decoder and loader against every kind of bad
// file: the fuzzer's seed corpus, its crash regressions, every truncation and byte corruption
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "tests/support/fake_platform.h"

namespace {

namespace fs = std::filesystem;

const fs::path corpusFolder = "tests/fuzz/corpus";
const fs::path regressionFolder = "tests/fuzz/regressions";

std::vector<unsigned char> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The colour make_corpus.py gives pixel (x, y), y counted from the top of the picture.
struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
Rgb patternColour(int x, int y)
{
    return {static_cast<unsigned char>((x * 37 + 11) & 0xFF),
            static_cast<unsigned char>((y * 59 + 23) & 0xFF),
            static_cast<unsigned char>(((x + y) * 71 + 5) & 0xFF)};
}
Rgb greyIndexColour(int x, int y, int width)
{
    auto v = static_cast<unsigned char>((x + y * width) & 0xFF);
    return {v, v, v};
}

enum class Expect {
    picture,  // a valid file: must decode to the picture
    failure,  // must be refused, with a reason
    either,   // a depth or header the help picture need not support: refused with a reason,
              // or decoded to exactly the picture
    anything, // malformed in a way some readers accept: only the decoder's contract counts
};
enum class Content { pattern, greyIndex, black, rleGreys };

struct CorpusCase {
    const char* file;
    Expect expect;
    int width;
    int height;
    Content content;
};

void PrintTo(const CorpusCase& c, std::ostream* os)
{
    *os << c.file;
}

Rgb expectedColour(const CorpusCase& c, int x, int y)
{
    switch (c.content) {
    case Content::pattern: return patternColour(x, y);
    case Content::greyIndex: return greyIndexColour(x, y, c.width);
    case Content::black: return {0, 0, 0};
    case Content::rleGreys: {
        // Bottom row palette entry 1, the row above it entry 2.
        auto v = static_cast<unsigned char>(y == c.height - 1 ? 1 : 2);
        return {v, v, v};
    }
    }
    return {0, 0, 0};
}

// The decoder's promise for any input: a whole, tightly packed picture or a reason.
void expectContract(bool decoded, const RgbImage& image, const std::string& error)
{
    if (decoded) {
        ASSERT_GT(image.width, 0);
        ASSERT_GT(image.height, 0);
        ASSERT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height) * 3);
    } else {
        EXPECT_FALSE(error.empty()) << "a refusal must say why";
    }
}

void expectPicture(const CorpusCase& c, const RgbImage& image)
{
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    for (int row = 0; row < c.height; ++row)
        for (int x = 0; x < c.width; ++x) {
            // Rows come from the bottom of the picture up.
            const unsigned char* p = &image.pixels[(size_t(row) * c.width + x) * 3];
            Rgb want = expectedColour(c, x, c.height - 1 - row);
            ASSERT_TRUE((Rgb{p[0], p[1], p[2]} == want))
                << "pixel " << x << " of row " << row << " from the bottom: got " << int(p[0])
                << "," << int(p[1]) << "," << int(p[2]) << " want " << int(want.r) << ","
                << int(want.g) << "," << int(want.b);
        }
}

class CorpusFile : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusFile, DecodesToThePictureOrFailsClearly)
{
    const CorpusCase& c = GetParam();
    std::vector<unsigned char> bytes = readFile(corpusFolder / c.file);
    ASSERT_TRUE(fs::exists(corpusFolder / c.file)) << "run tests/fuzz/make_corpus.py";
    RgbImage image;
    std::string error;
    bool decoded = decodeBitmap(bytes.data(), bytes.size(), image, error);
    expectContract(decoded, image, error);
    switch (c.expect) {
    case Expect::picture:
        ASSERT_TRUE(decoded) << error;
        expectPicture(c, image);
        break;
    case Expect::failure:
        EXPECT_FALSE(decoded) << "decoded as " << image.width << " x " << image.height;
        break;
    case Expect::either:
        if (decoded)
            expectPicture(c, image);
        break;
    case Expect::anything:
        break;
    }
}

using E = Expect;
using C = Content;
INSTANTIATE_TEST_SUITE_P(
    Seeds, CorpusFile,
    ::testing::Values(
        CorpusCase{"rgb24_4x3.bmp", E::picture, 4, 3, C::pattern},
        CorpusCase{"rgb24_2x2.bmp", E::picture, 2, 2, C::pattern},
        CorpusCase{"rgb24_3x5_padded.bmp", E::picture, 3, 5, C::pattern},
        CorpusCase{"rgb24_5x2_padded.bmp", E::picture, 5, 2, C::pattern},
        CorpusCase{"rgb24_7x1_padded.bmp", E::picture, 7, 1, C::pattern},
        CorpusCase{"rgb24_1x1.bmp", E::picture, 1, 1, C::pattern},
        CorpusCase{"rgb24_16x16.bmp", E::picture, 16, 16, C::pattern},
        CorpusCase{"rgb24_top_down_4x3.bmp", E::either, 4, 3, C::pattern},
        CorpusCase{"rgb24_top_down_3x2.bmp", E::either, 3, 2, C::pattern},
        CorpusCase{"rgb24_extra_gap.bmp", E::picture, 4, 2, C::pattern},
        CorpusCase{"rgb24_trailing_bytes.bmp", E::picture, 4, 3, C::pattern},
        CorpusCase{"rgb24_v4_header.bmp", E::either, 4, 2, C::pattern},
        CorpusCase{"rgb24_core_header.bmp", E::either, 3, 2, C::pattern},
        CorpusCase{"pal8_4x4.bmp", E::either, 4, 4, C::greyIndex},
        CorpusCase{"pal8_3x3_small_palette.bmp", E::either, 3, 3, C::greyIndex},
        CorpusCase{"rgb32_4x2.bmp", E::either, 4, 2, C::pattern},
        CorpusCase{"rgb32_bitfields.bmp", E::either, 3, 2, C::pattern},
        CorpusCase{"rgb16_4x2.bmp", E::either, 4, 2, C::black},
        CorpusCase{"mono1_8x2.bmp", E::either, 8, 2, C::black},
        CorpusCase{"rle8_4x2.bmp", E::either, 4, 2, C::rleGreys},
        CorpusCase{"file_size_lies.bmp", E::either, 4, 3, C::pattern},
        CorpusCase{"zero_planes.bmp", E::anything, 4, 3, C::pattern},
        CorpusCase{"offset_inside_header.bmp", E::anything, 4, 3, C::pattern},
        CorpusCase{"header_size_short.bmp", E::anything, 4, 3, C::pattern},
        CorpusCase{"truncated_pixels.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"truncated_last_row.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"truncated_info_header.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"truncated_file_header.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"magic_only.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"huge_dimensions.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"huge_width.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"huge_height_top_down.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"min_int_height.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"overflow_row_size.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"zero_width.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"zero_height.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"negative_width.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"offset_past_end.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"header_size_huge.bmp", E::either, 4, 3, C::pattern},
        CorpusCase{"unknown_compression.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"empty.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"png_signature.bmp", E::failure, 0, 0, C::pattern},
        CorpusCase{"text.bmp", E::failure, 0, 0, C::pattern}),
    [](const ::testing::TestParamInfo<CorpusCase>& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        return name;
    });

// Every file of the corpus and of the crash regressions keeps the contract, including any
// added later without a row above.
TEST(CorpusFolders, EveryFileKeepsTheContract)
{
    int files = 0;
    for (const fs::path& folder : {corpusFolder, regressionFolder}) {
        if (!fs::exists(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::vector<unsigned char> bytes = readFile(entry.path());
            RgbImage image;
            std::string error;
            bool decoded = decodeBitmap(bytes.data(), bytes.size(), image, error);
            SCOPED_TRACE(entry.path().string());
            expectContract(decoded, image, error);
            ++files;
        }
    }
    EXPECT_GE(files, 40);
}

// A file cut anywhere before the last pixel's bytes is refused: no read past the bytes given.
// (Only the padding after the last row may be missing.)
TEST(CutFiles, EveryTruncationIsRefused)
{
    struct Cut {
        const char* file;
        size_t lastRowPadding;
    };
    for (Cut c : {Cut{"rgb24_5x2_padded.bmp", 1}, Cut{"rgb24_top_down_3x2.bmp", 3},
                  Cut{"pal8_4x4.bmp", 0}, Cut{"rgb24_16x16.bmp", 0}}) {
        const char* file = c.file;
        std::vector<unsigned char> whole = readFile(corpusFolder / file);
        ASSERT_FALSE(whole.empty());
        for (size_t length = 0; length < whole.size() - c.lastRowPadding; ++length) {
            // A copy of exactly that length, so that AddressSanitizer sees any read beyond it.
            std::vector<unsigned char> cut(whole.begin(), whole.begin() + long(length));
            RgbImage image;
            std::string error;
            bool decoded = decodeBitmap(cut.data(), cut.size(), image, error);
            ASSERT_FALSE(decoded) << file << " cut to " << length << " bytes";
            ASSERT_FALSE(error.empty());
        }
    }
}

// Any single byte of a header set to a boundary value: decoded whole or refused with a reason.
TEST(CorruptFiles, EverySingleByteCorruptionKeepsTheContract)
{
    std::vector<unsigned char> whole = readFile(corpusFolder / "rgb24_5x2_padded.bmp");
    ASSERT_FALSE(whole.empty());
    for (size_t at = 0; at < whole.size(); ++at)
        for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::vector<unsigned char> bytes = whole;
            bytes[at] = value;
            RgbImage image;
            std::string error;
            bool decoded = decodeBitmap(bytes.data(), bytes.size(), image, error);
            SCOPED_TRACE("byte " + std::to_string(at) + " = " + std::to_string(value));
            expectContract(decoded, image, error);
        }
}

// A decoder that is handed an earlier picture must not keep any of it on failure.
TEST(ReusedImage, FailureAfterSuccessLeavesNoStalePictureClaimed)
{
    std::vector<unsigned char> good = readFile(corpusFolder / "rgb24_4x3.bmp");
    std::vector<unsigned char> bad = readFile(corpusFolder / "truncated_pixels.bmp");
    RgbImage image;
    std::string error;
    ASSERT_TRUE(decodeBitmap(good.data(), good.size(), image, error)) << error;
    EXPECT_FALSE(decodeBitmap(bad.data(), bad.size(), image, error));
    std::vector<unsigned char> again = readFile(corpusFolder / "rgb24_3x5_padded.bmp");
    ASSERT_TRUE(decodeBitmap(again.data(), again.size(), image, error)) << error;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.pixels.size(), 3u * 5u * 3u);
}

// The loader: every bad file gives one message naming the file, and no picture.
class BadHelpFile : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        fakeReset();
        folder = fs::temp_directory_path() / ("reliability_bitmap_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_P(BadHelpFile, OneMessageNamingTheFile)
{
    std::string kind = GetParam();
    fs::path path = folder / "keys.bmp";
    if (kind == "directory") {
        fs::create_directory(path);
    } else if (kind != "missing") {
        fs::copy_file(corpusFolder / (kind + ".bmp"), path);
    }
    RgbImage image;
    EXPECT_FALSE(loadBitmapImage(path.c_str(), image));
    ASSERT_EQ(fake.boxes.size(), 1u) << "one message for one bad file";
    EXPECT_NE(fake.boxes[0].text.find(path.string()), std::string::npos)
        << "the message must name the file: " << fake.boxes[0].text;
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadHelpFile,
                         ::testing::Values("missing", "directory", "empty", "truncated_pixels",
                                           "truncated_info_header", "text", "png_signature",
                                           "huge_dimensions", "overflow_row_size",
                                           "min_int_height"));

}  // namespace
