// bitmap.cpp -- reading the help picture: checking a BMP file's headers, decoding it with
// SDL into tightly packed bottom-up RGB, and loading it from disk with one message on failure
#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/platform.h"
#include "shell/shell.h"

constexpr const char* imageErrorCaption = "Vexlar: Error";

// Larger pictures are refused before any pixel memory is taken for them.
constexpr int maxBitmapSide = 16384;
// A BMP of the largest accepted size at 32 bits per pixel, with room for its headers.
constexpr size_t maxBitmapFileBytes = size_t(maxBitmapSide) * maxBitmapSide * 4 + 65536;

constexpr size_t fileHeaderSize = 14;
constexpr size_t coreHeaderSize = 12;  // the old OS/2 header with 16-bit sides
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
static bool checkBitmapHeaders(const unsigned char* bytes, size_t size, std::string& error)
{
    if (size == 0)
        return refuse(error, "Datei ist leer");
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        return refuse(error, "keine Windows-BMP-Datei");
    if (size < fileHeaderSize + coreHeaderSize)
        return refuse(error, "Datei ist abgeschnitten (Kopf unvollständig)");

    uint32_t pixelOffset = readLittle32(bytes + 10);
    uint32_t infoSize = readLittle32(bytes + 14);
    int64_t width, height;
    uint32_t bitsPerPixel, compression = compressionNone;
    if (infoSize == coreHeaderSize) {
        width = readLittle16(bytes + 18);
        height = readLittle16(bytes + 20);
        bitsPerPixel = readLittle16(bytes + 24);
    } else if (infoSize >= 40) {
        if (size < fileHeaderSize + 40)
            return refuse(error, "Datei ist abgeschnitten (Kopf unvollständig)");
        width = int32_t(readLittle32(bytes + 18));
        height = int32_t(readLittle32(bytes + 22));
        bitsPerPixel = readLittle16(bytes + 28);
        compression = readLittle32(bytes + 30);
    } else {
        return refuse(error, "unbekannter BMP-Kopf (" + std::to_string(infoSize) + " Bytes)");
    }

    // A negative height marks rows stored from the top down.
    int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > maxBitmapSide || rows > maxBitmapSide)
        return refuse(error, "ungültige Bildgröße " + std::to_string(width) + " x " +
                                 std::to_string(height));
    if (compression != compressionNone && compression != compressionBitFields)
        return refuse(error, "komprimierte BMP-Dateien werden nicht unterstützt");
    switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        break;
    default:
        return refuse(error, std::to_string(bitsPerPixel) + " Bit je Pixel werden nicht unterstützt");
    }

    // Rows are padded to four bytes; the last one may lack its padding.
    int64_t rowBytes = (width * bitsPerPixel + 7) / 8;
    int64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
    int64_t needed = int64_t(pixelOffset) + stride * (rows - 1) + rowBytes;
    if (needed > int64_t(size))
        return refuse(error, "Datei ist abgeschnitten (" + std::to_string(size) + " von " +
                                 std::to_string(needed) + " Bytes)");
    return true;
}

// Copies an RGB24 surface into the image, rows turned to run from the bottom up.
static void copyRowsBottomUp(SDL_Surface* surface, RgbImage& image)
{
    int rowBytes = surface->w * 3;
    image.width = surface->w;
    image.height = surface->h;
    image.pixels.resize(size_t(rowBytes) * size_t(surface->h));
    const unsigned char* source = static_cast<const unsigned char*>(surface->pixels);
    for (int row = 0; row < surface->h; row++) {
        const unsigned char* from = source + size_t(surface->pitch) * size_t(surface->h - 1 - row);
        std::memcpy(image.pixels.data() + size_t(rowBytes) * size_t(row), from, size_t(rowBytes));
    }
}

bool decodeBitmap(const unsigned char* bytes, size_t size, RgbImage& image, std::string& error)
{
    if (bytes == nullptr)
        size = 0;
    if (!checkBitmapHeaders(bytes, size, error))
        return false;
    if (size > size_t(INT32_MAX))
        return refuse(error, "Datei ist zu groß");

    SDL_RWops* stream = SDL_RWFromConstMem(bytes, int(size));
    if (stream == nullptr)
        return refuse(error, SDL_GetError());
    SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
    if (loaded == nullptr)
        return refuse(error, std::string("BMP-Datei nicht lesbar: ") + SDL_GetError());
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr)
        return refuse(error, std::string("nicht in 24-Bit-RGB umwandelbar: ") + SDL_GetError());

    bool usable = rgb->w > 0 && rgb->h > 0 && rgb->pitch >= rgb->w * 3 &&
                  SDL_LockSurface(rgb) == 0;
    if (usable) {
        copyRowsBottomUp(rgb, image);
        SDL_UnlockSurface(rgb);
    }
    SDL_FreeSurface(rgb);
    if (!usable)
        return refuse(error, "unerwartetes Pixelformat nach der Umwandlung");
    return true;
}

// Reads a whole file. False with a reason that says what went wrong.
static bool readWholeFile(const char* path, std::vector<unsigned char>& bytes, std::string& error)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        error = errno == ENOENT ? "Datei nicht gefunden" : std::strerror(errno);
        return false;
    }
    unsigned char chunk[65536];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > maxBitmapFileBytes) {
            error = "Datei ist zu groß";
            ok = false;
            break;
        }
        if (got < sizeof chunk) {
            if (std::ferror(file)) {
                error = std::strerror(errno);
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    return ok;
}

bool loadBitmapImage(const char* path, RgbImage& image)
{
    std::vector<unsigned char> bytes;
    std::string error;
    if (readWholeFile(path, bytes, error) && decodeBitmap(bytes.data(), bytes.size(), image, error))
        return true;
    std::string text = std::string("Bilddatei \"") + path + "\" konnte nicht geladen werden:\n" + error;
    platformMessageBox(text.c_str(), imageErrorCaption, iconError, false, false);
    return false;
}
