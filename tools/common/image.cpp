// image.cpp -- PNG files through libpng, and the difference between two frames
#include "common/image.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "messages/messages.h"

// libpng reports errors by longjmp; the message is kept for the caller.
static void pngError(png_structp png, png_const_charp message)
{
    // The string is the caller's own error, passed as the error pointer when the png struct was
    // created.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    // libpng does not allow an error handler to return, so control jumps to the setjmp in
    // writeRows or readRows, which then returns false.
    std::longjmp(png_jmpbuf(png), 1);
}

// Warnings are dropped: libpng carries on after one, and its default handler would print to
// stderr.
static void pngWarning(png_structp, png_const_charp) {}

// Where the writer's bytes go, and the cause of the first write that failed: libpng's own
// stdio writer only says "Write Error".
struct PngSink {
    std::FILE* stream;
    // Stays 0 until a write falls short.
    int writeError;
};

static void writeToSink(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, sink->stream) != length) {
        // A short fwrite need not set errno; EIO stands in, so a failed write never leaves the
        // code at 0.
        sink->writeError = errno != 0 ? errno : EIO;
        // Does not return: pngError stores this text and jumps back into writeRows.
        png_error(png, std::strerror(sink->writeError));
    }
}

// Nothing is flushed here, so bytes may still sit in the stream's buffer when writePng returns
// true.
static void flushSink(png_structp) {}

// The libpng calls of writing. Everything that changes lives in the caller, so that a
// longjmp out of libpng leaves no local of this function in doubt.
static bool writeRows(png_structp png, png_infop info, PngSink* sink, const RgbaImage* image,
                      int channels, std::vector<unsigned char>* row)
{
    // Returns 0 when first called and non-zero after a jump; it has to come before the libpng
    // calls below, which may fail.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, sink, writeToSink, flushSink);
    png_set_IHDR(png, info, image->width, image->height, 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->height; ++y) {
        const unsigned char* source =
            image->pixels.data() + static_cast<size_t>(y) * image->width * 4;
        // With three channels the alpha byte is skipped: pixel 2 is read from bytes 8 to 10 and
        // stored in bytes 6 to 8.
        for (int x = 0; x < image->width; ++x)
            for (int c = 0; c < channels; ++c)
                (*row)[static_cast<size_t>(x) * channels + c] = source[x * 4 + c];
        png_write_row(png, row->data());
    }
    png_write_end(png, nullptr);
    return true;
}

// The stream stays open and belongs to the caller. When the result is false, a writeError of 0
// means the cause was not a failed write.
bool writePng(std::FILE* stream, const RgbaImage& image, std::string& error, int& writeError,
              bool keepAlpha)
{
    const int channels = keepAlpha ? 4 : 3;
    writeError = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, pngError, pngWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    // True if either creation failed; the destroy call accepts a png that is null.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = messageText(Message::noPngWriterMemory);
        return false;
    }
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * channels);
    PngSink sink{stream, 0};
    // Clears an older errno, which writeToSink could otherwise report as the cause.
    errno = 0;
    bool written = writeRows(png, info, &sink, &image, channels, &row);
    png_destroy_write_struct(&png, &info);
    writeError = sink.writeError;
    return written;
}

// The libpng calls of reading, into the caller's objects (see writeRows).
static bool readRows(png_structp png, png_infop info, std::FILE* stream, RgbaImage* image,
                     std::vector<png_bytep>* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, stream);
    png_read_info(png, info);
    // Whatever the file holds becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds opaque alpha only where the file supplies none.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Must follow the transformations above, so that info describes the converted rows.
    png_read_update_info(png, info);
    image->width = static_cast<int>(png_get_image_width(png, info));
    image->height = static_cast<int>(png_get_image_height(png, info));
    image->pixels.resize(static_cast<size_t>(image->width) * image->height * 4);
    rows->resize(static_cast<size_t>(image->height));
    // The pointers lead into pixels, so it must not be resized again before the read ends.
    for (int y = 0; y < image->height; ++y)
        (*rows)[static_cast<size_t>(y)] =
            image->pixels.data() + static_cast<size_t>(y) * image->width * 4;
    // Takes all rows at once, which lets libpng merge the passes of an interlaced file.
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

bool readPng(const std::string& path, RgbaImage& image, std::string& error)
{
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        error = messageWith(Message::fileNotOpened, {path});
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, pngError, pngWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(stream);
        error = messageText(Message::noPngReaderMemory);
        return false;
    }
    // Filled separately, so the caller's image is untouched when reading fails.
    RgbaImage result;
    std::vector<png_bytep> rows;
    bool read = readRows(png, info, stream, &result, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(stream);
    if (!read) {
        // The error still holds libpng's text here and becomes part of the longer message.
        error = messageWith(Message::fileFault, {path, error});
        return false;
    }
    image = std::move(result);
    return true;
}

// The region is in a's coordinates; with dx = 1, column 10 of a meets column 11 of b. The caller
// must keep the region inside a, and its shifted copy inside b.
ImageDifference compareImages(const RgbaImage& a, const RgbaImage& b, PixelRect region, int dx,
                              int dy)
{
    double squaredSum = 0.0;
    int over = 0;
    for (int y = region.y; y < region.y + region.height; ++y) {
        for (int x = region.x; x < region.x + region.width; ++x) {
            const unsigned char* p = &a.pixels[(static_cast<size_t>(y) * a.width + x) * 4];
            const unsigned char* q =
                &b.pixels[(static_cast<size_t>(y + dy) * b.width + x + dx) * 4];
            int largest = 0;
            for (int c = 0; c < 3; ++c) {
                int d = std::abs(p[c] - q[c]);
                squaredSum += static_cast<double>(d) * d;
                if (d > largest)
                    largest = d;
            }
            // A pixel counts once, by its worst colour channel, and a difference equal to the
            // threshold does not count.
            if (largest > differenceThreshold)
                ++over;
        }
    }
    int count = region.width * region.height;
    ImageDifference result;
    result.pixelsCompared = count;
    result.shareOverThreshold = count > 0 ? static_cast<double>(over) / count : 0.0;
    double meanSquared = count > 0 ? squaredSum / (3.0 * count) : 0.0;
    // If every channel differs by 1, the mean is 1 and the result about 48.13 dB. Equal images, or
    // an empty region, give infinity and avoid a division by zero.
    result.psnr = meanSquared > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / meanSquared)
                                    : std::numeric_limits<double>::infinity();
    return result;
}
