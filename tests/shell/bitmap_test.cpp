// bitmap_test.cpp -- decoding BMP files into tightly packed bottom-up RGB, and refusing bad
// ones with a reason; reading them from disk with one message that names the file
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/shell/shell_fixture.h"

namespace {

// One colour with its channels in the order the decoded image stores them; the files themselves
// hold blue first, so makeBmp swaps the channels on writing.
struct Rgb {
    unsigned char r, g, b;
};

// The test picture, by column and by row counted from the top.
Rgb pictureColour(int x, int y)
{
    // The casts keep only the low eight bits, so colours wrap as x and y grow. Pixel (5, 2) is
    // 207, 170 and 65 ^ 58 = 123; the three channels follow different formulas, so swapped
    // channels or shifted rows show up as a mismatch.
    return Rgb{static_cast<unsigned char>(x * 37 + y * 11),
               static_cast<unsigned char>(x * 5 + y * 71 + 3),
               static_cast<unsigned char>((x * 13) ^ (y * 29))};
}

Rgb paletteColour(int index)
{
    // Only the last channel wraps: index 37 gives 37, 218 and 259 - 256 = 3.
    return Rgb{static_cast<unsigned char>(index), static_cast<unsigned char>(255 - index),
               static_cast<unsigned char>(index * 7)};
}

int paletteIndex(int x, int y, int bits)
{
    // The remainder keeps the index inside a palette of 2^bits entries: at 4 bits, x 13 and y 1
    // give 16 % 16 = 0. The factor 3 makes neighbouring rows differ even with the two colours of 1
    // bit.
    return (x + 3 * y) % (1 << bits);
}

// What a pixel of the picture decodes to at the given depth.
Rgb expectedColour(int x, int y, int bits)
{
    return bits <= 8 ? paletteColour(paletteIndex(x, y, bits)) : pictureColour(x, y);
}

// Appends the low 16 bits, low byte first, as BMP fields are stored; higher bits are dropped.
void put16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

// Low half first, so 0x12345678 becomes 78 56 34 12.
void put32(std::vector<unsigned char>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The tests fill this by position, as in {width, height, bits, topDown}, so the order of the
// members matters and new ones belong at the end with a default.
struct BmpSpec {
    int width;
    // Number of rows, given as a positive count; makeBmp applies the sign that marks a top-down
    // file.
    int height;
    int bits;  // 1, 4, 8 (with a palette), 24 or 32
    bool topDown;
    bool coreHeader = false;  // the 12-byte header of the oldest BMP files
    // Goes into the 40-byte header only. The pixel rows are written uncompressed whatever it says.
    uint32_t compression = 0;
};

// A complete BMP file of the test picture.
std::vector<unsigned char> makeBmp(const BmpSpec& spec)
{
    int paletteEntries = spec.bits <= 8 ? (1 << spec.bits) : 0;
    // Palette entries have three bytes after the 12-byte header and four otherwise. The palette
    // loop below must write the same number, or the pixel offset in the file header points to the
    // wrong place.
    int entrySize = spec.coreHeader ? 3 : 4;
    uint32_t infoSize = spec.coreHeader ? 12 : 40;
    // Rows are padded to whole groups of 32 bits. Five pixels of 24 bits are 120 bits: (120 + 31)
    // / 32 = 4 groups, so 16 bytes, of which the last is padding.
    uint32_t stride = (uint32_t(spec.width) * spec.bits + 31) / 32 * 4;
    // 14 bytes of file header come first. An 8-bit picture with the 40-byte header starts its
    // pixels at 14 + 40 + 256 * 4 = 1078, a 24-bit one at 54.
    uint32_t offset = 14 + infoSize + paletteEntries * entrySize;
    uint32_t fileSize = offset + stride * spec.height;

    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, fileSize);
    put32(out, 0);
    put32(out, offset);
    // The header size lands at byte 14 and also tells a reader which kind of header follows.
    put32(out, infoSize);
    if (spec.coreHeader) {
        put16(out, spec.width);
        put16(out, spec.height);
        put16(out, 1);
        put16(out, spec.bits);
    } else {
        // From here the fields sit at fixed places that the tests below patch by number: width at
        // 18, height at 22, depth at 28, compression at 30. Moving or adding a field would make
        // those tests change something else.
        put32(out, uint32_t(spec.width));
        // A negative height marks rows stored from the top; three such rows are written as
        // 0xFFFFFFFD.
        put32(out, uint32_t(spec.topDown ? -spec.height : spec.height));
        put16(out, 1);
        put16(out, spec.bits);
        put32(out, spec.compression);
        put32(out, stride * spec.height);
        put32(out, 2835);
        put32(out, 2835);
        put32(out, paletteEntries);
        put32(out, 0);
    }
    for (int i = 0; i < paletteEntries; i++) {
        Rgb c = paletteColour(i);
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        if (!spec.coreHeader)
            out.push_back(0);
    }
    for (int fileRow = 0; fileRow < spec.height; fileRow++) {
        // Without topDown the bottom row comes first: for three rows the file holds y 2, 1, 0.
        int y = spec.topDown ? fileRow : spec.height - 1 - fileRow;
        // Starts at zero because the packed depths below OR their bits in, and because the bytes
        // past the last pixel remain as padding.
        std::vector<unsigned char> row(stride, 0);
        for (int x = 0; x < spec.width; x++) {
            Rgb c = pictureColour(x, y);
            if (spec.bits == 24 || spec.bits == 32) {
                size_t at = size_t(x) * (spec.bits / 8);
                row[at] = c.b;
                row[at + 1] = c.g;
                row[at + 2] = c.r;
                // The fourth byte has no counterpart in the decoded image, so a decoder that
                // copied it would shift every later pixel.
                if (spec.bits == 32)
                    row[at + 3] = 255;
            } else {
                int bitPosition = x * spec.bits;
                // The leftmost pixel takes the highest bits of its byte. At 1 bit, x 10 falls into
                // byte 1 with shift 8 - 1 - 2 = 5; at 8 bits the shift is 0.
                int shift = 8 - spec.bits - bitPosition % 8;
                row[bitPosition / 8] |= paletteIndex(x, y, spec.bits) << shift;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Checks the decoded image against the picture: size, packing and bottom-up row order.
void expectPicture(const RgbImage& image, int width, int height, int bits)
{
    // The sizes are asserted first, since a failed ASSERT leaves this function and so keeps the
    // loop from indexing past the pixels. It doesn't end the calling test.
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.pixels.size(), size_t(width) * height * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            Rgb want = expectedColour(x, y, bits);
            // Row 0 of the image is the bottom of the picture, with no padding between rows. In a
            // 5 x 3 image, pixel (2, 0) starts at (2 * 5 + 2) * 3 = 36.
            size_t at = (size_t(height - 1 - y) * width + x) * 3;
            ASSERT_EQ(image.pixels[at], want.r) << "x " << x << " y " << y;
            ASSERT_EQ(image.pixels[at + 1], want.g) << "x " << x << " y " << y;
            ASSERT_EQ(image.pixels[at + 2], want.b) << "x " << x << " y " << y;
        }
    }
}

bool decode(const std::vector<unsigned char>& bytes, RgbImage& image, std::string& error)
{
    return decodeBitmap(bytes.data(), bytes.size(), image, error);
}

// Being refused means both a false result and a reason in error; the wording is left to the tests
// that look for particular text.
void expectRefused(const std::vector<unsigned char>& bytes, const char* what)
{
    RgbImage image;
    std::string error;
    EXPECT_FALSE(decode(bytes, image, error)) << what;
    EXPECT_FALSE(error.empty()) << what;
}

// The picture both programs read: 24-bit, uncompressed, a width OpenGL takes row by row.
TEST(KeysPicture, IsATrueColourBitmapThatFitsTheOverlay)
{
    // The path is relative, so the open below depends on the working directory of the test run.
    EXPECT_STREQ(helpImagePath, "./data/keys.bmp");
    std::ifstream in(helpImagePath, std::ios::binary);
    ASSERT_TRUE(in) << "run from the repository root";
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 bytes are the file header and a 40-byte header, which covers the depth and compression
    // fields read next.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[28] | bytes[29] << 8, 24);
    EXPECT_EQ(bytes[30] | bytes[31] << 8 | bytes[32] << 16 | bytes[33] << 24, 0);

    RgbImage image;
    std::string error;
    ASSERT_TRUE(decodeBitmap(bytes.data(), bytes.size(), image, error)) << error;
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 192);
    // Tight rows are width * 3 bytes long, a multiple of four only if the width is one. That
    // matches OpenGL's default unpack alignment of four bytes.
    EXPECT_EQ(image.width % 4, 0);
    // White text on black: the corner is black and some pixels are bright.
    int bright = 0;
    for (size_t i = 0; i + 2 < image.pixels.size(); i += 3)
        bright += image.pixels[i] > 200 && image.pixels[i + 1] > 200 && image.pixels[i + 2] > 200;
    EXPECT_GT(bright, 500);
    // The first pixel stored is the bottom left corner, as rows run bottom-up.
    EXPECT_EQ(image.pixels[0] + image.pixels[1] + image.pixels[2], 0);
}

}  // namespace

TEST(DecodeBitmap, EveryWidthDepthAndRowOrderGivesTightBottomUpRows)
{
    for (int bits : {1, 4, 8, 24, 32}) {
        // At 24 bits these widths need every possible padding: 256 none, 1 one byte, 2 two, 3
        // three. At 1 bit, 13 ends in the middle of a byte.
        for (int width : {1, 2, 3, 5, 7, 13, 256, 257}) {
            for (int height : {1, 2, 3}) {
                for (bool topDown : {false, true}) {
                    SCOPED_TRACE(testing::Message() << width << "x" << height << " " << bits
                                                    << " bits" << (topDown ? " top-down" : ""));
                    RgbImage image;
                    std::string error;
                    ASSERT_TRUE(decode(makeBmp({width, height, bits, topDown}), image, error))
                        << error;
                    expectPicture(image, width, height, bits);
                }
            }
        }
    }
}

TEST(DecodeBitmap, OldCoreHeaderIsRead)
{
    // The last value selects the 12-byte header.
    BmpSpec spec{6, 4, 24, false, true};
    RgbImage image;
    std::string error;
    ASSERT_TRUE(decode(makeBmp(spec), image, error)) << error;
    expectPicture(image, 6, 4, 24);
}

TEST(DecodeBitmap, TruncatedFileFailsOrStillGivesTheRightPixels)
{
    for (int width : {4, 5}) {
        std::vector<unsigned char> whole = makeBmp({width, 3, 24, false});
        // Padding bytes at the end of each row: none for width 4 (12 bytes), one for width 5 (15
        // bytes).
        size_t padding = size_t(width) * 3 % 4 == 0 ? 0 : 4 - size_t(width) * 3 % 4;
        for (size_t length = 0; length < whole.size(); length++) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", " << length << " of "
                                            << whole.size() << " bytes");
            std::vector<unsigned char> cut(whole.begin(), whole.begin() + length);
            RgbImage image;
            std::string error;
            bool decoded = decode(cut, image, error);
            // As long as a colour byte is missing, decoding must fail. For width 5 the whole file
            // has 102 bytes: lengths up to 100 must be refused, while 101 lacks only padding and
            // may go either way.
            if (length + padding < whole.size()) {
                EXPECT_FALSE(decoded);
                EXPECT_FALSE(error.empty());
            } else if (decoded) {
                expectPicture(image, width, 3, 24);  // only the last row's padding is missing
            }
        }
    }
}

TEST(DecodeBitmap, OtherFilesAreRefused)
{
    expectRefused({}, "empty");
    expectRefused({'B'}, "one byte");
    expectRefused({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                   0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0},
                  "PNG");
    std::vector<unsigned char> garbage = makeBmp({4, 4, 24, false});
    // Starts after the signature, so the refusal has to come from the fields behind it. The header
    // size, for one, becomes the bytes 91, 188, 29, 126.
    for (size_t i = 2; i < garbage.size(); i++)
        garbage[i] = static_cast<unsigned char>(i * 97 + 13);
    expectRefused(garbage, "BM then garbage");

    // The fixed seed gives the same byte strings on each run, so a failing trial number can be
    // reproduced.
    std::mt19937 random(20240601);
    for (int trial = 0; trial < 200; trial++) {
        std::vector<unsigned char> bytes(random() % 300);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(random());
        // Half the trials get the signature, so that they aren't all turned away at the first two
        // bytes. The size check keeps the writes inside very short strings.
        if (bytes.size() >= 2 && trial % 2 == 0) {
            bytes[0] = 'B';
            bytes[1] = 'M';
        }
        RgbImage image;
        std::string error;
        // Random bytes may happen to form a tiny valid picture; then its size must add up.
        if (decode(bytes, image, error))
            EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * 3) << trial;
        else
            EXPECT_FALSE(error.empty()) << trial;
    }
}

TEST(DecodeBitmap, NullBytesAreRefused)
{
    RgbImage image;
    std::string error;
    EXPECT_FALSE(decodeBitmap(nullptr, 100, image, error));
    EXPECT_FALSE(error.empty());
}

TEST(DecodeBitmap, AbsurdOrEmptyDimensionsAreRefusedBeforeAnyPixelMemory)
{
    struct Case {
        int32_t width, height;
    };
    // Covers sides too long, zero, and negative. INT32_MIN is special because its positive
    // counterpart doesn't fit in 32 bits, and 100000 x 100000 x 3 bytes overflows a 32-bit size.
    for (Case c : {Case{100000, 100000}, Case{16385, 1}, Case{1, -16385}, Case{0, 5},
                   Case{5, 0}, Case{-5, 5}, Case{INT32_MIN, INT32_MIN}, Case{1, INT32_MIN}}) {
        std::vector<unsigned char> bytes = makeBmp({2, 2, 24, false});
        for (int i = 0; i < 4; i++) {
            // Converting to unsigned before the shift gives the stored bytes of negative values
            // too: -5 becomes FB FF FF FF.
            bytes[18 + i] = static_cast<unsigned char>(uint32_t(c.width) >> (8 * i));
            bytes[22 + i] = static_cast<unsigned char>(uint32_t(c.height) >> (8 * i));
        }
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        expectRefused(bytes, "dimensions");
    }
}

TEST(DecodeBitmap, LargestSideIsAcceptedAndAShortFileClaimingItIsNot)
{
    RgbImage image;
    std::string error;
    ASSERT_TRUE(decode(makeBmp({maxBitmapSide, 1, 24, false}), image, error)) << error;
    expectPicture(image, maxBitmapSide, 1, 24);
    expectRefused(makeBmp({maxBitmapSide + 1, 1, 24, false}),
                  "one column too wide, pixels all there");
    expectRefused(makeBmp({1, maxBitmapSide + 1, 24, false}),
                  "one row too high, pixels all there");

    // The headers of a picture of the largest size with only a few bytes of pixels.
    std::vector<unsigned char> claim = makeBmp({2, 2, 24, false});
    // Only the low two bytes of width and height are replaced; the upper two are already zero from
    // the 2 x 2 file.
    for (int offset : {18, 22}) {
        claim[offset] = static_cast<unsigned char>(maxBitmapSide & 0xFF);
        claim[offset + 1] = static_cast<unsigned char>(maxBitmapSide >> 8);
    }
    // The variable is reused, so it is emptied to make sure the text searched below comes from
    // this call.
    error.clear();
    EXPECT_FALSE(decode(claim, image, error));
    // The reason must be the missing pixel data, which shows that the size itself was accepted.
    EXPECT_NE(error.find("abgeschnitten"), std::string::npos) << error;
}

TEST(DecodeBitmap, CompressedFilesAreRefusedWithAReason)
{
    BmpSpec spec{4, 4, 8, false};
    spec.compression = 1;  // run-length encoded
    RgbImage image;
    std::string error;
    EXPECT_FALSE(decode(makeBmp(spec), image, error));
    EXPECT_NE(error.find("komprimiert"), std::string::npos) << error;
}

TEST(DecodeBitmap, UnsupportedDepthIsRefusedWithAReason)
{
    std::vector<unsigned char> bytes = makeBmp({4, 4, 24, false});
    // The low byte of the depth field; its high byte is already zero.
    bytes[28] = 7;  // bits per pixel
    RgbImage image;
    std::string error;
    EXPECT_FALSE(decode(bytes, image, error));
    EXPECT_NE(error.find("Bit"), std::string::npos) << error;
}

// The reasons that carry figures from the file give them in their place in the text.
TEST(DecodeBitmap, ReasonsGiveTheFiguresOfTheFile)
{
    struct Case {
        const char* what;
        int offset;  // of the header field changed, or -1 to leave the file as made
        unsigned char value;
        BmpSpec spec;
        const char* reason;
    };
    const Case cases[] = {
        {"seven bits a pixel", 28, 7, {4, 4, 24, false}, "7 Bit je Pixel werden nicht unterstützt"},
        {"no columns", -1, 0, {0, 3, 24, false}, "ungültige Bildgröße 0 x 3"},
        {"a header of 20 bytes", 14, 20, {4, 4, 24, false}, "unbekannter BMP-Kopf (20 Bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With no columns the stride is 0, so that case is 54 bytes of headers and no pixels.
        std::vector<unsigned char> bytes = makeBmp(c.spec);
        if (c.offset >= 0)
            bytes[static_cast<size_t>(c.offset)] = c.value;
        RgbImage image;
        std::string error;
        EXPECT_FALSE(decode(bytes, image, error));
        // Compares the whole text, so rewording a reason in the decoder means changing it here as
        // well.
        EXPECT_EQ(error, c.reason);
    }
}

// Gives each test its own temporary directory and checks the error boxes recorded by the scripted
// platform.
class LoadBitmapTest : public ShellTest {
protected:
    std::string directory;

    void SetUp() override
    {
        ShellTest::SetUp();
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // created.
        char pattern[] = "/tmp/vexlar_bitmap_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }

    void TearDown() override
    {
        // The file goes first, since rmdir removes only an empty directory. Tests that wrote no
        // file make this call fail, which is ignored.
        std::remove((directory + "/picture.bmp").c_str());
        rmdir(directory.c_str());
        ShellTest::TearDown();
    }

    std::string writeFile(const std::vector<unsigned char>& bytes)
    {
        // The name must stay the one TearDown deletes.
        std::string path = directory + "/picture.bmp";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Closing flushes the bytes, so the loader sees the full file when it opens the path.
        std::fclose(file);
        return path;
    }

    // Exactly one error box, and it names the file.
    static void expectOneMessageNaming(const std::string& path)
    {
        // Asserted, because the lines below index the first box.
        ASSERT_EQ(fake.boxes.size(), 1u);
        EXPECT_EQ(fake.boxes[0].caption, "Vexlar: Error");
        EXPECT_EQ(fake.boxes[0].icon, iconError);
        EXPECT_FALSE(fake.boxes[0].yesNo);
        EXPECT_NE(fake.boxes[0].text.find(path), std::string::npos) << fake.boxes[0].text;
    }
};

TEST_F(LoadBitmapTest, GoodFileLoadsWithoutMessage)
{
    std::string path = writeFile(makeBmp({5, 3, 24, false}));
    RgbImage image;
    ASSERT_TRUE(loadBitmapImage(path.c_str(), image));
    expectPicture(image, 5, 3, 24);
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(LoadBitmapTest, MissingFileIsNamedAsMissing)
{
    // This name is never created in the fresh directory.
    std::string path = directory + "/keys.bmp";
    RgbImage image;
    EXPECT_FALSE(loadBitmapImage(path.c_str(), image));
    expectOneMessageNaming(path);
    EXPECT_NE(fake.boxes[0].text.find("nicht gefunden"), std::string::npos);
}

TEST_F(LoadBitmapTest, DirectoryInsteadOfFileIsReported)
{
    RgbImage image;
    // On Linux a directory can often be opened for reading and fails only at the first read, a
    // different path from a missing file.
    EXPECT_FALSE(loadBitmapImage(directory.c_str(), image));
    expectOneMessageNaming(directory);
}

TEST_F(LoadBitmapTest, TruncatedFileIsReportedWithTheReason)
{
    std::vector<unsigned char> bytes = makeBmp({8, 8, 24, false});
    // 54 + 8 * 24 = 246 bytes are cut to 123, which leaves the headers whole and the pixels ending
    // within the third row.
    bytes.resize(bytes.size() / 2);
    std::string path = writeFile(bytes);
    RgbImage image;
    EXPECT_FALSE(loadBitmapImage(path.c_str(), image));
    expectOneMessageNaming(path);
    EXPECT_NE(fake.boxes[0].text.find("abgeschnitten"), std::string::npos);
}
