// main.cpp -- rticons: the programs' icon as PNG files of the icon theme's sizes, made at build
// time from the code that draws the window's icon
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "shell/shell.h"
#include "common/image.h"
#include "common/options.h"

namespace {

// Each size goes through the whole path before the next is looked at: main checks the number,
// writeIcon makes the folder, draws and encodes, and the first failure ends the run with status 2.
// Icons written for earlier sizes stay on disk.
constexpr int maxIconSize = 1024;

int fail(const std::string& problem)
{
    std::fprintf(stderr, "rticons: %s\n", problem.c_str());
    return 2;
}

// FOLDER/SIZExSIZE/apps/NAME.png, the layout of a theme such as hicolor.
bool writeIcon(const std::filesystem::path& folder, const std::string& name, int size,
               std::string& error)
{
    std::string side = std::to_string(size);
    std::filesystem::path apps = folder / (side + "x" + side) / "apps";
    std::error_code made;
    std::filesystem::create_directories(apps, made);
    // The error code is tested rather than the return value, which is also false when the folder
    // already exists.
    if (made) {
        error = apps.string() + ": " + made.message();
        return false;
    }
    RgbaImage icon;
    icon.width = icon.height = size;
    // Four bytes per pixel: size 48 takes 48 * 48 * 4 = 9216 bytes. The buffer must have its full
    // length before drawProgramIcon gets the bare pointer.
    icon.pixels.resize(static_cast<size_t>(size) * size * 4);
    drawProgramIcon(size, icon.pixels.data());

    std::string path = (apps / (name + ".png")).string();
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    int writeError = 0;
    bool written = writePng(stream, icon, error, writeError, true);
    // fclose comes first in the condition so that the stream is closed even after a failed write;
    // buffered bytes may also fail only here.
    written = std::fclose(stream) == 0 && written;
    if (!written) {
        error = path + ": " + (error.empty() ? std::strerror(errno) : error);
        std::remove(path.c_str());
    }
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return fail("usage: rticons FOLDER NAME SIZE...");
    for (int i = 3; i < argc; ++i) {
        int size = 0;
        if (!parseCount(argv[i], size) || size < 1 || size > maxIconSize)
            return fail(std::string("\"") + argv[i] + "\": a size is 1 to 1024 pixels");
        std::string error;
        if (!writeIcon(argv[1], argv[2], size, error))
            return fail(error);
    }
    return 0;
}
