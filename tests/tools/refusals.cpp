// refusals.cpp -- requests that rtshot or rtbench must refuse, in-process and as programs
#include "tests/tools/refusals.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "tests/support/run_tool.h"

namespace fs = std::filesystem;

// The working folder is changed last, once every entry exists. A constructor that throws gets no
// destructor call, so a failure to make the socket or the FIFO has to come while the process is
// still in its old folder.
RefusalFolder::RefusalFolder()
{
    const fs::path folder = scratch.path;
    copyHelpPictureInto(scratch.path);
    writeText(folder / "earlier.out", "earlier\n");
    // Set explicitly, so that the mode does not depend on the umask.
    fs::permissions(folder / "earlier.out", fs::perms::owner_read | fs::perms::owner_write);
    writeText(folder / "f.out", "earlier\n");
    // Both names share one inode: a write through either changes the size and digest of both in
    // folderState, while replacing one name by a new file changes only that entry's inode.
    fs::create_hard_link(folder / "f.out", folder / "hard.out");
    fs::create_symlink("f.out", folder / "soft.out");
    fs::create_directory(folder / "a_folder");
    fs::create_directory(folder / "sub");
    fs::create_directory_symlink("a_folder", folder / "folder_link");
    fs::create_directory_symlink(".", folder / "here");
    writeText(folder / "plain_file", "not a folder\n");
    if (!makeSocketFile((folder / "a_socket").string()) ||
        mkfifo((folder / "a_fifo").c_str(), 0644) != 0)
        throw std::runtime_error("no socket or FIFO could be made in " + scratch.path);
    previousFolder = fs::current_path().string();
    fs::current_path(folder);
}

// This body runs before scratch is destroyed, so the process has left the folder by then. The
// error_code overload keeps a failure from throwing out of a destructor.
RefusalFolder::~RefusalFolder()
{
    std::error_code ignored;
    fs::current_path(previousFolder, ignored);
}

FolderState folderState(const std::string& folder)
{
    FolderState state;
    // The iterator does not descend through directory symlinks by default; following "here", which
    // leads to the folder itself, would walk the same entries again and again.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat file;
        // lstat describes a symlink itself, not its target. An entry that vanishes during the walk
        // is left out, so a later comparison reports it as gone.
        if (lstat(path.c_str(), &file) != 0)
            continue;
        char identity[64];
        // The inode tells a file replaced by an identical copy from one left alone. The mask keeps
        // the permission, set-ID and sticky bits, so earlier.out shows as mode 600.
        std::snprintf(identity, sizeof identity, ", inode %lu, mode %o",
                      static_cast<unsigned long>(file.st_ino),
                      static_cast<unsigned>(file.st_mode & 07777));
        std::string description = kindOf(path) + identity;
        // Only regular files are read: opening a FIFO that has no writer would block. std::hash
        // need only agree within one run of the program, so these digests are not for storing.
        if (S_ISREG(file.st_mode))
            description += ", " + std::to_string(file.st_size) + " bytes, digest " +
                           std::to_string(std::hash<std::string>()(readText(path)));
        else if (S_ISLNK(file.st_mode))
            description += ", to " + fs::read_symlink(entry.path()).string();
        // Lexically: a symlink's own path, not where it leads.
        state[entry.path().lexically_relative(folder).string()] = description;
    }
    return state;
}

std::string stateChanges(const FolderState& before, const FolderState& after)
{
    std::string changes;
    // This pass finds what is gone or different, the second what is new. A file renamed from a to
    // b therefore gives two lines, "gone: a" and "made: b".
    for (const auto& [path, was] : before) {
        auto now = after.find(path);
        if (now == after.end())
            changes += "  gone: " + path + " (" + was + ")\n";
        else if (now->second != was)
            changes += "  changed: " + path + " (" + was + ", now " + now->second + ")\n";
    }
    for (const auto& [path, is] : after)
        if (before.count(path) == 0)
            changes += "  made: " + path + " (" + is + ")\n";
    return changes;
}

namespace {

// An argument as a shell would take it: bare where nothing in it is special, else in double
// quotes with what would break the line or the quotes escaped.
std::string shellWord(const std::string& word)
{
    // An empty argument must be quoted, or it would disappear from the line.
    bool bare = !word.empty();
    // Unsigned, because std::isalnum is undefined for negative values other than EOF.
    for (unsigned char c : word)
        bare = bare && (std::isalnum(c) || std::string("@%+,-./:=_").find(char(c)) !=
                                               std::string::npos);
    if (bare)
        return word;
    std::string quoted = "\"";
    for (unsigned char c : word) {
        // These four stay special inside double quotes: a$b becomes "a\$b".
        if (c == '"' || c == '\\' || c == '$' || c == '`') {
            quoted += '\\';
            quoted += char(c);
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            // Four characters and the terminator fit. Escaping goes byte by byte, so a two-byte
            // UTF-8 letter becomes two escapes, such as \xC3\xA9.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
        } else {
            quoted += char(c);
        }
    }
    return quoted + "\"";
}

// The arguments with a leading "@" made the folder's path.
std::vector<std::string> inFolder(const std::vector<std::string>& arguments,
                                  const std::string& folder)
{
    // Works on a copy, so the request keeps its "@". With folder /tmp/x, "@/f.out" becomes
    // "/tmp/x/f.out"; an "@" further into an argument is left as it is.
    std::vector<std::string> expanded = arguments;
    for (std::string& argument : expanded)
        if (!argument.empty() && argument[0] == '@')
            argument = folder + argument.substr(1);
    return expanded;
}

// The in-process verdict in folder, checked; the message, or empty when it was not refused.
std::string refusalInProcess(const RefusedRequest& request, RequestVerdict verdict,
                             const std::string& folder)
{
    const FolderState before = folderState(folder);
    std::string error;
    bool accepted = verdict(inFolder(request.arguments, folder), error);
    EXPECT_FALSE(accepted) << "the request was taken";
    EXPECT_FALSE(error.empty() && !accepted) << "refused without a message";
    // A part is enough here; expectRefusedAsChild compares the program's whole output with the
    // message returned below.
    EXPECT_NE(error.find(request.message), std::string::npos)
        << "the message: " << error << "\n  should hold: " << request.message;
    EXPECT_EQ(lineCount(error), 0u) << "not one line: " << error;
    EXPECT_EQ(stateChanges(before, folderState(folder)), "");
    return accepted ? std::string() : error;
}

}  // namespace

std::string commandLine(const std::string& tool, const std::vector<std::string>& arguments)
{
    std::string line = tool;
    for (const std::string& argument : arguments)
        line += " " + shellWord(argument);
    return line;
}

void expectRefusedInProcess(const std::string& tool, const std::vector<RefusedRequest>& requests,
                            RequestVerdict verdict)
{
    for (const RefusedRequest& request : requests) {
        // The trace is added to each failure until the iteration ends, including those raised
        // inside refusalInProcess.
        SCOPED_TRACE(std::string(request.name) + ": " + commandLine(tool, request.arguments));
        // Made anew for each request, so that nothing one request leaves behind can affect the
        // next.
        RefusalFolder folder;
        refusalInProcess(request, verdict, folder.path());
    }
}

void expectRefusedAsChild(const std::string& tool, const std::string& program,
                          const std::vector<RefusedRequest>& requests, RequestVerdict verdict)
{
    for (const RefusedRequest& request : requests) {
        if (!request.asChild)
            continue;
        SCOPED_TRACE(std::string(request.name) + ": " + commandLine(tool, request.arguments));
        RefusalFolder folder;
        // Run first, in the same folder as the program, so that any path in the message is the
        // same in both.
        const std::string message = refusalInProcess(request, verdict, folder.path());
        // Taken again after the in-process run, so that a change made there, already reported, is
        // not blamed on the program.
        const FolderState before = folderState(folder.path());
        ToolRun run = runTool(program, inFolder(request.arguments, folder.path()), folder.path());
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, exitRefused) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, tool + ": " + message + "\n");
        EXPECT_EQ(stateChanges(before, folderState(folder.path())), "");
    }
}
