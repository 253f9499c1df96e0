// interrupt_cleanup.h -- a tool stopped by SIGINT, SIGTERM or SIGHUP leaves no temporary file
// behind: one thread waits for these signals, removes the registered temporary files and ends
// the process by the same signal (status 128 + signal). A tool ended by a fault (SIGSEGV,
// SIGBUS, SIGABRT, SIGILL, SIGFPE: in the OpenGL driver, say, where memory is short) removes
// them too, in the handler, before the fault ends it as it would have.
#pragma once

#include <string>

// Blocks the signals in the calling thread, and so in every thread made after it, and starts
// the thread that waits for them. Signals ignored at the start (nohup) stay ignored. SIGPIPE
// is ignored, so that a reader that went away shows as EPIPE (see endIfBrokenPipe); the faults
// get their handler. Call once,
// before any other thread exists (before the offscreen OpenGL starts its own).
void startInterruptCleanup();

// While one exists, a signal's clean-up waits: a temporary file is created and registered, or
// renamed and forgotten, as one step. Keep it short: it delays the end by a signal.
class CleanupHold {
public:
    CleanupHold();
    ~CleanupHold();
    CleanupHold(const CleanupHold&) = delete;
    CleanupHold& operator=(const CleanupHold&) = delete;
};

// Under a CleanupHold: a temporary file the clean-up removes, and one it no longer may. Each is
// named within the folder that the descriptor holds, so that it is found wherever that folder
// has been moved to since.
void registerTemporaryFile(int folder, const std::string& name);
void forgetTemporaryFile(int folder, const std::string& name);

// For a write that failed with code: when the reader of a pipe went away (EPIPE), removes the
// temporary files and ends the process by SIGPIPE, silently, as a tool at the head of a
// pipeline is expected to. Any other code returns.
void endIfBrokenPipe(int code);
