// progress.h -- rtbench's progress on standard error: one line rewritten in place on a
// terminal, one line per finished configuration otherwise
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

// How far the run is. Configurations are the table's rows; the configurations of one scene
// at one resolution are measured together, tick by tick, so they are begun as a group.
struct ProgressState {
    int configurationCount = 0;  // of the whole run
    long frameCount = 0;         // measured frames of the whole run
    double workTotal = 0.0;      // their estimated cost, in frameWork units
    int groupFirst = 0;          // the configurations being measured now, counted from 1
    int groupLast = 0;
    std::string groupName;       // what they are, e.g. "boxes 512x384"
    int configurationsDone = 0;
    long framesDone = 0;
    double workDone = 0.0;
};

// The estimated cost of one measured frame at a trace resolution, in trace pixels: its
// rays and mesh grow with the pixels, and its read-back and comparison cost about as much
// as a fixed number of them.
double frameWork(int traceWidth, int traceHeight);

// Seconds left if the remaining work goes at the pace of the work done so far; not-a-number
// before any work is done.
double secondsLeft(const ProgressState& state, double elapsedSeconds);

// "7 s", "3 min 05 s", "1 h 02 min"; "?" for not-a-number or a negative time.
std::string durationText(double seconds);

// The in-place line, without its carriage return: the frames done, the time left and the
// configurations being measured.
std::string inPlaceLine(const ProgressState& state, double elapsedSeconds);

// The line, without its line end, for a configuration that has just been counted done in
// state: its name and frames, the time so far and the time left (or the whole time at the
// last one).
std::string finishedLine(const ProgressState& state, const std::string& configuration,
                         int frames, double elapsedSeconds);

// Writes the progress to a stream as the run goes. The clock starts at construction.
class ProgressReporter {
public:
    // inPlace: rewrite one line (for a terminal) instead of a line per configuration.
    ProgressReporter(std::FILE* stream, bool inPlace);
    // Clears the in-place line, so that the terminal is left with what else was printed.
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // The whole run, before its first frame.
    void plan(int configurationCount, long frameCount, double workTotal);
    // Configurations first to last (from 1) are measured next, together.
    void beginGroup(int first, int last, const std::string& name);
    // One measured frame of the group, of the given estimated cost.
    void frameDone(double work);
    // Removes the in-place line, for instance before the table prints on the same terminal;
    // the next frameDone writes it again. Nothing happens when writing a line a configuration.
    void clearLine();
    // A configuration of the group is complete, its row printed.
    void configurationDone(const std::string& configuration, int frames);

private:
    double elapsedSeconds() const;

    std::FILE* stream_;
    bool inPlace_;
    bool lineShown_ = false;
    std::chrono::steady_clock::time_point start_;
    ProgressState state_;
};
