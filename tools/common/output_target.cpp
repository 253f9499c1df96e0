// output_target.cpp -- what an output path names, before anything is written
#include "common/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages/messages.h"

namespace {

constexpr int maxSymlinkHops = 40;  // as the kernel allows

std::string cannotBeWritten(const std::string& path, const std::string& reason)
{
    return messageWith(Message::cannotBeWritten, {quotedName(path), reason});
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string lastComponentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symlinks of a path that leads nowhere yet: the name the last link points at is
// the file to create (as a shell's "> link" would). False with errno set on a loop.
bool followDanglingLinks(const std::string& path, std::string& end)
{
    end = path;
    for (int hop = 0; hop <= maxSymlinkHops; ++hop) {
        struct stat link;
        if (lstat(end.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return true;
        char target[PATH_MAX];
        ssize_t length = readlink(end.c_str(), target, sizeof target - 1);
        if (length < 0)
            return false;
        target[length] = '\0';
        end = target[0] == '/' ? std::string(target) : folderOf(end) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

// The standard descriptor (1 or 2) that is this very file, or -1.
int standardDescriptorOf(const struct stat& file)
{
    for (int descriptor : {1, 2}) {
        struct stat open;
        if (fstat(descriptor, &open) == 0 && open.st_dev == file.st_dev &&
            open.st_ino == file.st_ino)
            return descriptor;
    }
    return -1;
}

bool resolveExisting(OutputTarget& target, const struct stat& file, std::string& error)
{
    target.device = file.st_dev;
    target.inode = file.st_ino;
    // /dev/stdout and its kind: the descriptor the caller gave, shared as it is, so that
    // a file opened for appending is appended to and a pipe stays one pipe.
    target.sharedDescriptor = standardDescriptorOf(file);
    if (target.sharedDescriptor >= 0 || S_ISCHR(file.st_mode) || S_ISFIFO(file.st_mode)) {
        target.kind = TargetKind::stream;
        target.filePath = target.path;
        return true;
    }
    if (S_ISDIR(file.st_mode)) {
        error = cannotBeWritten(target.path, std::strerror(EISDIR));
        return false;
    }
    if (S_ISSOCK(file.st_mode)) {
        error = cannotBeWritten(target.path, messageText(Message::isASocket));
        return false;
    }
    if (S_ISBLK(file.st_mode)) {
        error = cannotBeWritten(target.path, messageText(Message::isABlockDevice));
        return false;
    }
    if (!S_ISREG(file.st_mode)) {
        error = cannotBeWritten(target.path, messageText(Message::notARegularOutput));
        return false;
    }
    char* real = realpath(target.path.c_str(), nullptr);
    if (real == nullptr) {
        error = cannotBeWritten(target.path, std::strerror(errno));
        return false;
    }
    target.kind = TargetKind::regularFile;
    target.filePath = real;
    std::free(real);
    target.folder = folderOf(target.filePath);
    target.owner = file.st_uid;
    target.group = file.st_gid;
    target.permissions = file.st_mode & 07777;
    return true;
}

bool resolveNew(OutputTarget& target, std::string& error)
{
    if (!followDanglingLinks(target.path, target.filePath)) {
        error = cannotBeWritten(target.path, std::strerror(errno));
        return false;
    }
    std::string name = lastComponentOf(target.filePath);
    if (name.empty() || name == "." || name == "..") {
        error = cannotBeWritten(target.path, std::strerror(EISDIR));
        return false;
    }
    target.kind = TargetKind::newFile;
    target.folder = folderOf(target.filePath);
    struct stat folder;
    if (stat(target.folder.c_str(), &folder) != 0) {
        error = cannotBeWritten(target.path, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(folder.st_mode)) {
        error = cannotBeWritten(target.path, std::strerror(ENOTDIR));
        return false;
    }
    char* real = realpath(target.folder.c_str(), nullptr);
    if (real == nullptr) {
        error = cannotBeWritten(target.path, std::strerror(errno));
        return false;
    }
    target.resolvedName = std::string(real) + "/" + name;
    std::free(real);
    return true;
}

// The length of the UTF-8 sequence of a printable character at text, at most left bytes
// long: 1 to 4, or 0 for a byte that begins none (a stray continuation byte, an overlong or
// cut form, a surrogate, a code point beyond U+10FFFF) and for the C1 control characters.
size_t printableUtf8Length(const unsigned char* text, size_t left)
{
    const unsigned char lead = text[0];
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0 || length > left || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (text[i] < 0x80 || text[i] > 0xBF)
            return 0;
    }
    // U+0080 to U+009F: control characters, which a terminal may act on.
    if (lead == 0xC2 && text[1] <= 0x9F)
        return 0;
    return length;
}

void appendHexEscape(std::string& text, unsigned char byte)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    text += escape;
}

}  // namespace

bool resolveOutputTarget(const std::string& path, OutputTarget& target, std::string& error)
{
    target = OutputTarget{};
    target.path = path;
    if (path.empty()) {
        error = messageText(Message::outputNeedsName);
        return false;
    }
    struct stat file;
    // "-" is standard output, as for most tools: the descriptor the caller gave.
    if (path == standardOutputName) {
        if (fstat(STDOUT_FILENO, &file) != 0) {
            error = cannotBeWritten(path, std::strerror(errno));
            return false;
        }
        return resolveExisting(target, file, error);
    }
    if (stat(path.c_str(), &file) == 0)
        return resolveExisting(target, file, error);
    if (errno != ENOENT) {
        error = cannotBeWritten(path, std::strerror(errno));
        return false;
    }
    return resolveNew(target, error);
}

bool sameOutputTarget(const OutputTarget& a, const OutputTarget& b)
{
    bool aExists = a.kind != TargetKind::newFile;
    bool bExists = b.kind != TargetKind::newFile;
    if (aExists != bExists)
        return false;
    if (aExists)
        return a.device == b.device && a.inode == b.inode;
    return a.resolvedName == b.resolvedName;
}

std::string quotedName(const std::string& name)
{
    std::string quoted = "\"";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(name.data());
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = bytes[i];
        if (c >= 0x80) {
            size_t length = printableUtf8Length(bytes + i, name.size() - i);
            if (length == 0) {
                appendHexEscape(quoted, c);
                i += 1;
            } else {
                quoted.append(name, i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\t': quoted += "\\t"; break;
        case '\r': quoted += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F)
                appendHexEscape(quoted, c);
            else
                quoted += static_cast<char>(c);
        }
        i += 1;
    }
    return quoted + "\"";
}
