// services.cpp -- what the frame needs of the window system and the file system: the tick
// counter, the title, the About box and where the help picture is
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "messages/messages.h"
#include "platform.h"
#include "shell/shell.h"
#include "shell_internal.h"
#include "vexlar_version.h"

uint32_t readTickCount()
{
    return platformTicks();
}

void setWindowTitle(const char* title)
{
    if (shellState.mainWindow)
        platformSetTitle(title);
}

void showAboutBox(const char* text)
{
    platformMessageBox(text, messageText(Message::aboutCaption), iconInformation, false,
                       shellState.mainWindow);
}

// Nothing at all at path: a file there that cannot be read is still there, and its loader
// says what is wrong with it rather than another file being read in its place.
static bool nothingAt(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string helpPictureFor(const std::string& programFile)
{
    if (!nothingAt(helpImagePath) || programFile.empty())
        return helpImagePath;
    std::filesystem::path folder = std::filesystem::path(programFile).parent_path();
    std::string installed =
        (folder / installedDataFolder / helpPictureName).lexically_normal().string();
    return nothingAt(installed) ? helpImagePath : installed;
}

// The program's own file, links resolved, or empty where the system does not say.
static std::string ownProgramFile()
{
    std::error_code failed;
    std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : file.string();
}

std::string helpPicturePath()
{
    return helpPictureFor(ownProgramFile());
}

const FrameServices shellServices = {
    readTickCount, setWindowTitle, showAboutBox, loadBitmapImage, helpPicturePath,
};
