// test_files.h -- what tests of the programs and tools do with files: scratch folders, the
// help picture copied into one, a file's bytes and kind, the names in a folder, lines of text
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// The repository's root, where ./data/keys.bmp and the test data are found.
std::string sourceRoot();

// A fresh empty folder under the system's temporary folder, removed by the destructor.
struct ScratchFolder {
    std::string path;
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// Copies the repository's help picture to data/keys.bmp in folder, where the tools read it.
void copyHelpPictureInto(const std::string& folder);

// A scratch folder per test holding the help picture, so that only what the test changes
// can go wrong.
class ToolFolder : public ::testing::Test {
protected:
    void SetUp() override { copyHelpPictureInto(scratch.path); }
    ScratchFolder scratch;
    std::filesystem::path folder = scratch.path;
};

// The bytes of a file, or nothing when it cannot be read.
std::string readText(const std::string& path);
// Makes or replaces the file with these bytes.
void writeText(const std::string& path, const std::string& text);

// Names in the folder, hidden ones included (a temporary file left behind would be one).
std::set<std::string> folderEntries(const std::string& folder);

// What path is, its symlink not followed: "regular", "directory", "symlink", "fifo",
// "socket", "character device", "block device", "other" or "missing".
std::string kindOf(const std::string& path);

// Leaves a socket file at path (bound, then closed): a file that no tool can read or write.
// False when it could not be made, or path is too long for a socket's address.
bool makeSocketFile(const std::string& path);

// Lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);
// Line ends in the text: 1 for one whole line, 0 for a line that was never ended.
size_t lineCount(const std::string& text);
// The text without the lines that start with prefix (a tool's progress lines, say).
std::string withoutLinesStarting(const std::string& text, const std::string& prefix);
