// output_file.h -- the files a tool writes, all or none: every output is checked and opened
// before any work, each regular file is written under a short temporary name in its target's
// folder, and the temporary files are renamed into place together once all are complete.
// Character devices and FIFOs are written directly, never replaced.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/output_target.h"

struct OutputFile {
    const char* option = nullptr;  // the option that named it, for messages
    std::string path;              // as given; empty when the file was not asked for
    OutputTarget target;
    // The temporary file until it is renamed or removed: its name in the target's folder, and
    // a descriptor of that folder (shared by the outputs in one folder, open to the end).
    std::string tempName;
    int tempFolder = -1;
    std::FILE* stream = nullptr;   // where the tool writes, between open and finish
};

// For every file that was asked for: checks what its path names, refuses two that name the
// same file however they are spelled, then creates each temporary file (registered with the
// interrupt clean-up) or opens each device or FIFO. A FIFO that no process reads is refused
// at once rather than waited for. False with a message; then nothing is left of any of them.
bool openOutputFiles(const std::vector<OutputFile*>& files, std::string& error);

// Flushes, syncs (temporary files) and closes every open stream; false with a message naming
// the file and the cause when anything failed to reach it. Nothing is renamed yet.
bool finishOutputFiles(const std::vector<OutputFile*>& files, std::string& error);

// Renames every finished temporary file into place, all in one step as far as signals go.
bool publishOutputFiles(const std::vector<OutputFile*>& files, std::string& error);

// Closes what is open and removes every temporary file; the targets are left as they were.
void discardOutputFiles(const std::vector<OutputFile*>& files);

// The message for a write to file that failed with errno code. A broken pipe (EPIPE) ends the
// tool by SIGPIPE instead (see endIfBrokenPipe).
std::string writeFailure(const OutputFile& file, int code);

// Flushes standard output; false with a message naming the cause when anything written there
// failed (a full disk, a closed terminal). A broken pipe ends the tool by SIGPIPE.
bool flushStandardOutput(std::string& error);
