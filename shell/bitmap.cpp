// bitmap.cpp -- reading the help picture: checking a BMP file's headers, decoding it with
// SDL into tightly packed bottom-up RGB, and loading it from disk with one message on failure
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "platform.h"
#include "quit_signals.h"
#include "shell/shell.h"


constexpr size_t fileHeaderSize = 14;
constexpr size_t coreHeaderSize = 12;  // the old OS/2 header with 16-bit sides
constexpr size_t infoHeaderSize = 40;
// What the header check reads: the file header and the first 40 bytes of the info header.
constexpr size_t checkedHeaderBytes = fileHeaderSize + infoHeaderSize;
// The most SDL's reader may take between the info header and the pixels: colour masks and a
// palette of 256 entries.
constexpr int64_t maskAndPaletteBytes = 16 + 256 * 4;
constexpr uint32_t compressionNone = 0;
constexpr uint32_t compressionBitFields = 3;

static uint32_t readLittle16(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

static uint32_t readLittle32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static bool refuse(std::string& error, const std::string& reason)
{
    error = reason;
    return false;
}

// Checks the headers before SDL sees the file: the sides must be sane and the pixel rows the
// headers promise must lie inside the file, so that no huge surface is made for a short file.
// bytes holds the first min(size, checkedHeaderBytes) bytes of a file of size bytes (at most
// INT64_MAX). On success usable is how much of the file the headers can use: SDL is never
// given more.
static bool checkBitmapHeaders(const unsigned char* bytes, uint64_t size, uint64_t& usable,
                               std::string& error)
{
    if (size == 0)
        return refuse(error, messageText(Message::fileEmpty));
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        return refuse(error, messageText(Message::notABitmap));
    if (size < fileHeaderSize + coreHeaderSize)
        return refuse(error, messageText(Message::headerCut));

    uint32_t pixelOffset = readLittle32(bytes + 10);
    uint32_t infoSize = readLittle32(bytes + 14);
    int64_t width, height;
    uint32_t bitsPerPixel, compression = compressionNone;
    if (infoSize == coreHeaderSize) {
        width = readLittle16(bytes + 18);
        height = readLittle16(bytes + 20);
        bitsPerPixel = readLittle16(bytes + 24);
    } else if (infoSize >= infoHeaderSize) {
        if (size < checkedHeaderBytes)
            return refuse(error, messageText(Message::headerCut));
        width = int32_t(readLittle32(bytes + 18));
        height = int32_t(readLittle32(bytes + 22));
        bitsPerPixel = readLittle16(bytes + 28);
        compression = readLittle32(bytes + 30);
    } else {
        return refuse(error, messageWith(Message::unknownHeader, {std::to_string(infoSize)}));
    }

    // A negative height marks rows stored from the top down.
    int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > maxBitmapSide || rows > maxBitmapSide)
        return refuse(error, messageWith(Message::badPictureSize,
                                         {std::to_string(width), std::to_string(height)}));
    if (compression != compressionNone && compression != compressionBitFields)
        return refuse(error, messageText(Message::compressedBitmap));
    switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        return refuse(error, messageWith(Message::unsupportedDepth, {std::to_string(bitsPerPixel)}));
    }

    // Rows are padded to four bytes; the last one may lack its padding.
    int64_t rowBytes = (width * bitsPerPixel + 7) / 8;
    int64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
    int64_t needed = int64_t(pixelOffset) + stride * (rows - 1) + rowBytes;
    if (needed > int64_t(size))
        return refuse(error, messageWith(Message::fileCut,
                                         {std::to_string(size), std::to_string(needed)}));
    int64_t headers = int64_t(fileHeaderSize) + int64_t(infoSize) + maskAndPaletteBytes;
    usable = std::min<uint64_t>(size, uint64_t(std::max(needed + stride - rowBytes, headers)));
    return true;
}

// Converts a decoded surface of any format into the image, rows turned to run from the
// bottom up. One row at a time into the image's own memory: no second whole picture is made.
static bool copyRowsBottomUp(SDL_Surface* surface, RgbImage& image, std::string& error)
{
    int width = surface->w;
    int height = surface->h;
    if (width <= 0 || height <= 0)
        return refuse(error, messageText(Message::unexpectedPixelFormat));
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    SDL_Surface* rows = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 24,
                                                           width * 3, SDL_PIXELFORMAT_RGB24);
    if (rows == nullptr)
        return refuse(error, messageWith(Message::notConvertible, {SDL_GetError()}));
    // A plain conversion: alpha is not blended, as SDL_ConvertSurface would not blend it.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    bool converted = true;
    for (int row = 0; row < height && converted; row++) {
        SDL_Rect from{0, height - 1 - row, width, 1};
        SDL_Rect to{0, row, width, 1};
        converted = SDL_BlitSurface(surface, &from, rows, &to) == 0;
    }
    SDL_FreeSurface(rows);
    if (!converted)
        return refuse(error, messageWith(Message::notConvertible, {SDL_GetError()}));
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return true;
}

// Decodes the BMP that source reads, and closes source.
static bool decodeFrom(SDL_RWops* source, RgbImage& image, std::string& error)
{
    SDL_Surface* loaded = SDL_LoadBMP_RW(source, 1);
    if (loaded == nullptr)
        return refuse(error, messageWith(Message::bitmapUnreadable, {SDL_GetError()}));
    bool copied = copyRowsBottomUp(loaded, image, error);
    SDL_FreeSurface(loaded);
    return copied;
}

bool decodeBitmap(const unsigned char* bytes, size_t size, RgbImage& image, std::string& error)
{
    if (bytes == nullptr)
        size = 0;
    uint64_t usable = 0;
    if (!checkBitmapHeaders(bytes, size, usable, error))
        return false;
    if (usable > uint64_t(INT32_MAX))
        return refuse(error, messageText(Message::fileTooLarge));

    SDL_RWops* stream = SDL_RWFromConstMem(bytes, int(usable));
    if (stream == nullptr)
        return refuse(error, SDL_GetError());
    return decodeFrom(stream, image, error);
}

// A source for SDL's reader over an open file that ends where the headers' use of it ends, so
// that nothing after the pixels is read, and that gives up once a signal asked to quit.
struct FileSource {
    int descriptor;
    Sint64 position;
    Sint64 end;
};

static FileSource* sourceOf(SDL_RWops* ops)
{
    return static_cast<FileSource*>(ops->hidden.unknown.data1);
}

static Sint64 sourceSize(SDL_RWops* ops)
{
    return sourceOf(ops)->end;
}

static Sint64 sourceSeek(SDL_RWops* ops, Sint64 offset, int whence)
{
    FileSource* source = sourceOf(ops);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? source->position
                                          : source->end;
    if (offset < -base || offset > INT64_MAX - base)
        return SDL_SetError("%s", messageText(Message::seekOutsideFile));
    source->position = base + offset;
    return source->position;
}

static size_t sourceRead(SDL_RWops* ops, void* buffer, size_t size, size_t count)
{
    FileSource* source = sourceOf(ops);
    if (size == 0 || count == 0 || source->position >= source->end)
        return 0;
    size_t wanted = std::min<uint64_t>(uint64_t(source->end - source->position),
                                       count > SIZE_MAX / size ? SIZE_MAX : size * count);
    size_t got = 0;
    while (got < wanted) {
        if (quitSignalPending()) {
            SDL_SetError("%s", messageText(Message::readingCancelled));
            break;
        }
        ssize_t chunk = pread(source->descriptor, static_cast<char*>(buffer) + got,
                              wanted - got, source->position + Sint64(got));
        if (chunk < 0 && errno == EINTR)
            continue;
        if (chunk < 0) {
            SDL_SetError("%s", std::strerror(errno));
            break;
        }
        if (chunk == 0)
            break;
        got += size_t(chunk);
    }
    source->position += Sint64(got);
    return got / size;
}

static size_t sourceWrite(SDL_RWops*, const void*, size_t, size_t)
{
    SDL_SetError("%s", messageText(Message::readOnly));
    return 0;
}

static int sourceClose(SDL_RWops* ops)
{
    SDL_FreeRW(ops);
    return 0;
}

// Reads up to size bytes from offset into buffer, stopping at the end of the file: the count
// read, or -1 with errno set.
static int64_t readAt(int descriptor, unsigned char* buffer, size_t size, uint64_t offset)
{
    size_t got = 0;
    while (got < size) {
        ssize_t chunk = pread(descriptor, buffer + got, size - got, off_t(offset + got));
        if (chunk < 0 && errno == EINTR)
            continue;
        if (chunk < 0)
            return -1;
        if (chunk == 0)
            break;
        got += size_t(chunk);
    }
    return int64_t(got);
}

// How long a file is that holds more than its reported size, as the kernel's own files do
// (/proc, /sys report 0): read from offset on, up to limit bytes in all. -1 on a read error.
static int64_t lengthByReading(int descriptor, uint64_t offset, uint64_t limit)
{
    unsigned char scratch[65536];
    while (offset < limit) {
        if (quitSignalPending())
            return -1;
        size_t wanted = size_t(std::min<uint64_t>(limit - offset, sizeof scratch));
        int64_t got = readAt(descriptor, scratch, wanted, offset);
        if (got < 0)
            return -1;
        offset += uint64_t(got);
        if (size_t(got) < wanted)
            break;
    }
    return int64_t(offset);
}

// Reads and decodes an open file: the headers first, then only what they can use. A file that
// holds more than its reported size is read as far as its headers need to find out how much.
static bool decodeFile(int descriptor, uint64_t reportedSize, RgbImage& image,
                       std::string& error)
{
    unsigned char header[checkedHeaderBytes] = {};
    int64_t got = readAt(descriptor, header, checkedHeaderBytes, 0);
    if (got < 0)
        return refuse(error, std::strerror(errno));
    if (uint64_t(got) < std::min<uint64_t>(reportedSize, checkedHeaderBytes))
        return refuse(error, messageText(Message::fileShrank));
    uint64_t size = reportedSize;
    if (uint64_t(got) < checkedHeaderBytes) {
        size = uint64_t(got);  // its end was reached
    } else if (reportedSize < uint64_t(got)) {
        // Whatever its length, the headers must make sense; then they say how far to look.
        uint64_t usable = 0;
        if (!checkBitmapHeaders(header, uint64_t(INT64_MAX), usable, error))
            return false;
        int64_t length = lengthByReading(descriptor, uint64_t(got), usable);
        if (length < 0)
            return refuse(error, quitSignalPending() ? messageText(Message::readingCancelled) : std::strerror(errno));
        size = uint64_t(length);
    }
    uint64_t usable = 0;
    if (!checkBitmapHeaders(header, size, usable, error))
        return false;

    FileSource source{descriptor, 0, Sint64(usable)};
    SDL_RWops* ops = SDL_AllocRW();
    if (ops == nullptr)
        return refuse(error, SDL_GetError());
    ops->type = SDL_RWOPS_UNKNOWN;
    ops->size = sourceSize;
    ops->seek = sourceSeek;
    ops->read = sourceRead;
    ops->write = sourceWrite;
    ops->close = sourceClose;
    ops->hidden.unknown.data1 = &source;
    return decodeFrom(ops, image, error);
}

// Opens, checks and decodes a BMP file. It is opened without waiting (a FIFO with no writer
// would block the open for ever) and must be a regular file: a FIFO, a device or a socket is
// refused at once. False with a reason that says what went wrong.
static bool readBitmapFile(const char* path, RgbImage& image, std::string& error)
{
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        int code = errno;
        struct stat info;
        // A socket, or a device without its driver, cannot even be opened.
        if (code == ENXIO && stat(path, &info) == 0 && !S_ISREG(info.st_mode))
            error = messageText(Message::notARegularFile);
        else
            error = code == ENOENT ? messageText(Message::fileNotFound) : std::strerror(code);
        return false;
    }
    struct stat info;
    bool decoded = false;
    if (fstat(descriptor, &info) != 0)
        error = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        error = std::strerror(EISDIR);
    else if (!S_ISREG(info.st_mode))
        error = messageText(Message::notARegularFile);
    else
        decoded = decodeFile(descriptor, uint64_t(info.st_size), image, error);
    close(descriptor);
    return decoded;
}

bool loadBitmapImage(const char* path, RgbImage& image)
{
    std::string error;
    if (readBitmapFile(path, image, error))
        return true;
    std::string text = messageWith(Message::pictureNotLoaded, {path, error});
    platformMessageBox(text.c_str(), messageText(Message::errorCaption), iconError, false, false);
    return false;
}
