// output_file.cpp -- the files a tool writes, all or none
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "messages/messages.h"
#include "common/interrupt_cleanup.h"

namespace {

// Fixed and short, so that any name the system allows for the target fits beside it; the six
// X are made random.
constexpr const char* temporaryPattern = ".rt-XXXXXX";

std::string cannotBeWritten(const OutputFile& file, int code)
{
    return messageWith(Message::cannotBeWritten, {quotedName(file.path), std::strerror(code)});
}

// Refuses two outputs that name one file: the same spelling keeps its message of old.
bool checkDistinct(const std::vector<OutputFile*>& files, std::string& error)
{
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j) {
            const OutputFile& a = *files[i];
            const OutputFile& b = *files[j];
            if (!sameOutputTarget(a.target, b.target))
                continue;
            if (a.path == b.path)
                error = messageWith(Message::sameFileTwice,
                                    {a.option, b.option, quotedName(a.path)});
            else
                error = messageWith(Message::sameFileTwoNames,
                                    {a.option, quotedName(a.path), b.option, quotedName(b.path)});
            return false;
        }
    return true;
}

// Creates a file of the pattern's name, its last six characters made random until the name is
// new, with the given mode (less the umask, or as the folder's default ACL has it). mkostemp
// would make every file 0600, and widening that for a new file would need the umask, which
// can be read only by changing it for every thread of the process.
int createUnderRandomName(int folder, std::string& name, mode_t mode)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr size_t randomCharacters = 6;
    constexpr int attempts = 1000;
    const size_t first = name.size() - randomCharacters;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        unsigned char random[randomCharacters];
        if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
            return -1;
        for (size_t i = 0; i < randomCharacters; ++i)
            name[first + i] = letters[random[i] % (sizeof letters - 1)];
        int descriptor = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// A descriptor of the folder, opened once for all the outputs in it and kept to the end: the
// temporary files are removed through it even when the folder is renamed or moved meanwhile.
int folderDescriptor(const std::string& folder)
{
    static std::vector<std::pair<std::string, int>>& opened =
        *new std::vector<std::pair<std::string, int>>;
    for (const auto& entry : opened)
        if (entry.first == folder)
            return entry.second;
    int descriptor = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
        opened.emplace_back(folder, descriptor);
    return descriptor;
}

bool createTemporaryFile(OutputFile& file, std::string& error)
{
    // A new file is made as any program makes one; one that replaces a file starts private
    // and then takes its predecessor's owner (where allowed) and permission bits.
    const bool replacing = file.target.kind == TargetKind::regularFile;
    const int folder = folderDescriptor(file.target.folder);
    if (folder < 0) {
        error = cannotBeWritten(file, errno);
        return false;
    }
    std::string name = temporaryPattern;
    int descriptor;
    {
        CleanupHold hold;
        descriptor = createUnderRandomName(folder, name, replacing ? 0600 : 0666);
        if (descriptor >= 0)
            registerTemporaryFile(folder, name);
    }
    if (descriptor < 0) {
        error = cannotBeWritten(file, errno);
        return false;
    }
    file.tempName = name;
    file.tempFolder = folder;
    if (replacing) {
        if (fchown(descriptor, file.target.owner, file.target.group) != 0) {
            // Only the superuser may give a file away; the permission bits still carry over.
        }
        if (fchmod(descriptor, file.target.permissions) != 0) {
            error = messageWith(Message::permissionsNotKept,
                                {quotedName(file.path), std::strerror(errno)});
            close(descriptor);
            return false;
        }
    }
    file.stream = fdopen(descriptor, "wb");
    if (file.stream == nullptr) {
        error = cannotBeWritten(file, errno);
        close(descriptor);
        return false;
    }
    return true;
}

// A device or FIFO is opened without waiting: a FIFO without a reader fails at once (ENXIO)
// instead of blocking for ever; the writes then block as usual.
int openStreamTarget(const OutputFile& file, std::string& error)
{
    if (file.target.sharedDescriptor >= 0) {
        int descriptor = fcntl(file.target.sharedDescriptor, F_DUPFD_CLOEXEC, 3);
        if (descriptor < 0)
            error = cannotBeWritten(file, errno);
        return descriptor;
    }
    int descriptor =
        open(file.target.filePath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENXIO)
            error = messageWith(Message::cannotBeWritten,
                                {quotedName(file.path), messageText(Message::noFifoReader)});
        else
            error = cannotBeWritten(file, errno);
        return -1;
    }
    struct stat opened;
    if (fstat(descriptor, &opened) != 0 || opened.st_dev != file.target.device ||
        opened.st_ino != file.target.inode) {
        error = messageWith(Message::cannotBeWritten,
                            {quotedName(file.path), messageText(Message::changedWhileOpened)});
        close(descriptor);
        return -1;
    }
    int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
}

bool openStream(OutputFile& file, std::string& error)
{
    int descriptor = openStreamTarget(file, error);
    if (descriptor < 0)
        return false;
    file.stream = fdopen(descriptor, "wb");
    if (file.stream == nullptr) {
        error = cannotBeWritten(file, errno);
        close(descriptor);
        return false;
    }
    return true;
}

void discardOutputFile(OutputFile& file)
{
    if (file.stream != nullptr) {
        std::fclose(file.stream);
        file.stream = nullptr;
    }
    if (!file.tempName.empty()) {
        CleanupHold hold;
        unlinkat(file.tempFolder, file.tempName.c_str(), 0);
        forgetTemporaryFile(file.tempFolder, file.tempName);
        file.tempName.clear();
    }
}

// The files that were asked for.
std::vector<OutputFile*> askedFor(const std::vector<OutputFile*>& files)
{
    std::vector<OutputFile*> asked;
    for (OutputFile* file : files)
        if (!file->path.empty())
            asked.push_back(file);
    return asked;
}

}  // namespace

bool openOutputFiles(const std::vector<OutputFile*>& files, std::string& error)
{
    std::vector<OutputFile*> asked = askedFor(files);
    for (OutputFile* file : asked)
        if (!resolveOutputTarget(file->path, file->target, error))
            return false;
    if (!checkDistinct(asked, error))
        return false;
    for (OutputFile* file : asked) {
        bool opened = file->target.kind == TargetKind::stream ? openStream(*file, error)
                                                              : createTemporaryFile(*file, error);
        if (!opened) {
            discardOutputFiles(asked);
            return false;
        }
    }
    return true;
}

bool finishOutputFiles(const std::vector<OutputFile*>& files, std::string& error)
{
    for (OutputFile* file : askedFor(files)) {
        if (file->stream == nullptr)
            continue;
        int code = 0;
        if (std::fflush(file->stream) != 0)
            code = errno;
        else if (std::ferror(file->stream) != 0)
            code = EIO;  // an earlier write failed, and its cause is gone
        if (code == 0 && !file->tempName.empty() && fsync(fileno(file->stream)) != 0)
            code = errno;
        if (std::fclose(file->stream) != 0 && code == 0)
            code = errno;
        file->stream = nullptr;
        if (code != 0) {
            error = writeFailure(*file, code);
            return false;
        }
    }
    return true;
}

bool publishOutputFiles(const std::vector<OutputFile*>& files, std::string& error)
{
    CleanupHold hold;
    for (OutputFile* file : askedFor(files)) {
        if (file->tempName.empty())
            continue;
        // The target by its path: a folder moved meanwhile is no longer where it was asked for.
        if (renameat(file->tempFolder, file->tempName.c_str(), AT_FDCWD,
                     file->target.filePath.c_str()) != 0) {
            error = cannotBeWritten(*file, errno);
            return false;
        }
        forgetTemporaryFile(file->tempFolder, file->tempName);
        file->tempName.clear();
    }
    return true;
}

void discardOutputFiles(const std::vector<OutputFile*>& files)
{
    for (OutputFile* file : files)
        discardOutputFile(*file);
}

std::string writeFailure(const OutputFile& file, int code)
{
    endIfBrokenPipe(code);
    return messageWith(Message::writingFailed, {quotedName(file.path), std::strerror(code)});
}

bool flushStandardOutput(std::string& error)
{
    int code = 0;
    if (std::fflush(stdout) != 0)
        code = errno;
    else if (std::ferror(stdout) != 0)
        code = EIO;
    if (code == 0)
        return true;
    endIfBrokenPipe(code);
    error = messageWith(Message::writingFailed,
                        {messageText(Message::standardOutput), std::strerror(code)});
    return false;
}
