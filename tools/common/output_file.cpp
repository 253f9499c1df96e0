// output_file.cpp -- files that appear whole or not at all
#include "tools/common/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

bool beginOutputFile(const std::string& path, OutputFile& file, std::string& error)
{
    file = OutputFile{};
    if (path.empty()) {
        error = "an output file needs a name";
        return false;
    }
    // The temporary name stays in the same folder, so the final rename cannot cross a
    // file system.
    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    // mkstemp makes the file private; the finished file gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        close(descriptor);
        unlink(name.data());
        return false;
    }
    file.path = path;
    file.tempPath = name.data();
    file.stream = stream;
    return true;
}

bool closeOutputFile(OutputFile& file, std::string& error)
{
    if (file.stream == nullptr)
        return true;
    int code = 0;
    if (std::ferror(file.stream) != 0)
        code = EIO;
    if (std::fflush(file.stream) != 0 && code == 0)
        code = errno;
    if (std::fclose(file.stream) != 0 && code == 0)
        code = errno;
    file.stream = nullptr;
    if (code != 0) {
        error = file.path + ": writing failed (" + std::strerror(code) + ")";
        return false;
    }
    return true;
}

bool publishOutputFile(OutputFile& file, std::string& error)
{
    if (std::rename(file.tempPath.c_str(), file.path.c_str()) != 0) {
        error = file.path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    file.tempPath.clear();
    return true;
}

void discardOutputFile(OutputFile& file)
{
    if (file.stream != nullptr) {
        std::fclose(file.stream);
        file.stream = nullptr;
    }
    if (!file.tempPath.empty()) {
        unlink(file.tempPath.c_str());
        file.tempPath.clear();
    }
}
