// output_target.h -- what an output path names, worked out before anything is written: the
// kind of file, the file a symlink leads to, and an identity that tells whether two spellings
// name one file
#pragma once

#include <sys/types.h>

#include <string>

enum class TargetKind {
    newFile,      // nothing there yet: written under a temporary name, then renamed into place
    regularFile,  // replaced the same way; the new file keeps the old one's permission bits
    stream,       // a character device, a FIFO or the tool's own standard output or error:
                  // written directly, never replaced
};

struct OutputTarget {
    std::string path;        // as the user gave it, for messages
    std::string filePath;    // symlinks followed: the file that is created or replaced
    std::string folder;      // the folder of filePath, where the temporary file goes
    TargetKind kind = TargetKind::newFile;
    int sharedDescriptor = -1;  // 1 or 2 when the target is standard output or error
    // An existing regular file's owner and permission bits, given to its replacement.
    uid_t owner = 0;
    gid_t group = 0;
    mode_t permissions = 0;
    // Identity: device and inode of an existing file; for a new one, its folder with symlinks
    // resolved and its own name.
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolvedName;
};

// The output path that names the tool's standard output.
constexpr const char* standardOutputName = "-";

// Works out what path names ("-": standard output). False with a message naming the path when it cannot be written:
// a folder, a socket, a block device, a missing folder, a name the system refuses.
bool resolveOutputTarget(const std::string& path, OutputTarget& target, std::string& error);

// True when both name the same file, however they are spelled.
bool sameOutputTarget(const OutputTarget& a, const OutputTarget& b);

// The name in double quotes for a message, with quotes, backslashes and control characters
// escaped, so that a name holding a newline still gives one line; so is every byte that is
// not part of a printable UTF-8 character (\xFF), so that the message is valid text.
std::string quotedName(const std::string& name);
