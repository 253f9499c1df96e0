// test_files.cpp -- scratch folders, files and lines of text for tests
#include "tests/support/test_files.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string sourceRoot()
{
    return SOURCE_DIR;
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "vexlar-test-XXXXXX").string();
    // mkdtemp creates the folder under a name not yet in use, so tests running at the same time do
    // not share one.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no scratch folder could be made");
    path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void copyHelpPictureInto(const std::string& folder)
{
    const fs::path data = fs::path(folder) / "data";
    fs::create_directories(data);
    // copy_file throws when the target exists, so this works once per folder.
    fs::copy_file(fs::path(sourceRoot()) / "data" / "keys.bmp", data / "keys.bmp");
}

std::string readText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file; use kindOf
    // to tell them apart.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text)
{
    // Replaces earlier content. The temporary stream closes at the end of the statement, so the
    // text can be read back right after the call.
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> folderEntries(const std::string& folder)
{
    std::set<std::string> names;
    // Lists one level only, without "." and "..", and throws when the folder cannot be opened.
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string kindOf(const std::string& path)
{
    struct stat file;
    // lstat does not follow links, so a link is reported as "symlink" even when its target is
    // gone.
    if (lstat(path.c_str(), &file) != 0)
        return "missing";
    if (S_ISLNK(file.st_mode))
        return "symlink";
    if (S_ISREG(file.st_mode))
        return "regular";
    if (S_ISCHR(file.st_mode))
        return "character device";
    if (S_ISBLK(file.st_mode))
        return "block device";
    if (S_ISFIFO(file.st_mode))
        return "fifo";
    if (S_ISSOCK(file.st_mode))
        return "socket";
    if (S_ISDIR(file.st_mode))
        return "directory";
    return "other";
}

bool makeSocketFile(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its ending zero; this check keeps the strcpy below within sun_path.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path.c_str());
    int server = socket(AF_UNIX, SOCK_STREAM, 0);
    if (server < 0)
        return false;
    // bind creates the socket file and fails if the path already exists. Closing the descriptor
    // leaves the file in place, with nobody listening.
    bool bound = bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(server);
    return bound;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines, while lineCount
    // gives 2 and 1.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

size_t lineCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string withoutLinesStarting(const std::string& text, const std::string& prefix)
{
    std::string rest;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The line includes its newline, so a dropped line leaves no blank one: "ab\ncd\n" without
        // "a" becomes "cd\n". A last line without a newline ends at the text's end.
        end = end == std::string::npos ? text.size() : end + 1;
        // An empty prefix matches every line and leaves nothing.
        if (text.compare(start, prefix.size(), prefix) != 0)
            rest.append(text, start, end - start);
        start = end;
    }
    return rest;
}
