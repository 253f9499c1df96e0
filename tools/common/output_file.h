// output_file.h -- files that appear whole or not at all: written under a temporary name in
// the same folder, renamed into place only once complete
#pragma once

#include <cstdio>
#include <string>

struct OutputFile {
    std::string path;       // the name the file gets once complete
    std::string tempPath;   // where it is written until then
    std::FILE* stream = nullptr;
};

// Creates the temporary file beside path. False with a reason naming path.
bool beginOutputFile(const std::string& path, OutputFile& file, std::string& error);
// Flushes and closes the stream; false (with a reason) when anything failed to reach the disk.
bool closeOutputFile(OutputFile& file, std::string& error);
// Renames the closed temporary file to its path.
bool publishOutputFile(OutputFile& file, std::string& error);
// Closes and removes the temporary file, if any; the path is left as it was.
void discardOutputFile(OutputFile& file);
