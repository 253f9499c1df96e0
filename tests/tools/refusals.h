// refusals.h -- requests that rtshot or rtbench must refuse, checked against the tool's own
// parser and output checks in-process, and a few of them against the tool run as a program:
// one line naming the problem, exit status 2, and nothing made, changed or left behind
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

constexpr int exitRefused = 2;

// A scratch folder holding one of every kind of thing an output path can name, made the
// working folder while it exists:
//   data/keys.bmp      the help picture
//   earlier.out        "earlier\n", mode 0600
//   f.out              "earlier\n", with hard.out a hard link to it and soft.out a symlink
//   a_folder/, sub/    empty folders; folder_link a symlink to a_folder, here one to "."
//   plain_file         "not a folder\n"
//   a_socket, a_fifo   a socket file, and a FIFO that nobody reads
class RefusalFolder {
public:
    RefusalFolder();
    ~RefusalFolder();
    RefusalFolder(const RefusalFolder&) = delete;
    RefusalFolder& operator=(const RefusalFolder&) = delete;
    const std::string& path() const { return scratch.path; }

private:
    ScratchFolder scratch;
    std::string previousFolder;
};

// Every entry below folder, symlinks not followed, by its path: its kind, inode and mode, and
// a regular file's size and digest or a symlink's target. Equal before and after a request
// when it made, replaced, changed and left nothing.
using FolderState = std::map<std::string, std::string>;
FolderState folderState(const std::string& folder);
// What became of the entries from before to after, a line each; empty when nothing did.
std::string stateChanges(const FolderState& before, const FolderState& after);

constexpr bool alsoAsChild = true;

struct RefusedRequest {
    const char* name;
    std::vector<std::string> arguments;  // "@" at the start of one stands for the folder's path
    const char* message;                 // the message, or a part of it
    bool asChild = false;                // also run as the tool's process (alsoAsChild)
};

// The command line as a shell would take it, for failure messages.
std::string commandLine(const std::string& tool, const std::vector<std::string>& arguments);

// A tool's verdict on a request in-process, as its main function reaches it: the option
// parser, then the checks and the opening of every output (whatever was opened is discarded
// again). False with the message when the request is refused.
using RequestVerdict = bool (*)(const std::vector<std::string>& arguments, std::string& error);

// Each request in a RefusalFolder of its own: refused by verdict with a one-line message
// that holds its part, and the folder as it was.
void expectRefusedInProcess(const std::string& tool, const std::vector<RefusedRequest>& requests,
                            RequestVerdict verdict);

// The requests marked alsoAsChild, each run as the program in a RefusalFolder of its own:
// no signal, status 2, nothing on standard output, the in-process message as the one line
// on standard error after the tool's name, and the folder as it was.
void expectRefusedAsChild(const std::string& tool, const std::string& program,
                          const std::vector<RefusedRequest>& requests, RequestVerdict verdict);
