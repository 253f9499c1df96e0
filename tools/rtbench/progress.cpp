// progress.cpp -- rtbench's progress lines: the time left, their text, and writing them
#include "rtbench/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>

#include "messages/messages.h"

namespace {

// Measured with rtbench: a 160x120 frame costs as much as about 50,000 trace pixels of a
// 1024x768 one; the difference is the frame's fixed part, read-back and comparison.
constexpr double fixedFrameWork = 30000.0;

// Back to the start of the line, and everything after the cursor erased.
const char* const returnToLineStart = "\r";
const char* const eraseToLineEnd = "\033[K";

std::string twoDigits(long value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

std::string countOf(long done, long total)
{
    return messageWith(Message::partOfWhole, {std::to_string(done), std::to_string(total)});
}

// The width of the terminal behind the descriptor, or 0 when it cannot be told.
int terminalColumns(int descriptor)
{
    winsize size{};
    if (ioctl(descriptor, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

}  // namespace

double frameWork(int traceWidth, int traceHeight)
{
    return static_cast<double>(traceWidth) * traceHeight + fixedFrameWork;
}

double secondsLeft(const ProgressState& state, double elapsedSeconds)
{
    if (state.workDone <= 0.0)
        return std::nan("");
    double left = state.workTotal - state.workDone;
    return left > 0.0 ? elapsedSeconds * left / state.workDone : 0.0;
}

std::string durationText(double seconds)
{
    if (!(seconds >= 0.0))
        return messageText(Message::unknownDuration);
    long whole = std::lround(seconds);
    if (whole < 60)
        return messageWith(Message::durationSeconds, {std::to_string(whole)});
    if (whole < 3600)
        return messageWith(Message::durationMinutes,
                           {std::to_string(whole / 60), twoDigits(whole % 60)});
    long minutes = std::lround(seconds / 60.0);
    return messageWith(Message::durationHours,
                       {std::to_string(minutes / 60), twoDigits(minutes % 60)});
}

std::string inPlaceLine(const ProgressState& state, double elapsedSeconds)
{
    // The figures that matter most first, since a narrow terminal cuts the line's end.
    return messageWith(Message::benchProgress,
                       {countOf(state.framesDone, state.frameCount),
                        durationText(secondsLeft(state, elapsedSeconds)),
                        std::to_string(state.groupFirst), std::to_string(state.groupLast),
                        std::to_string(state.configurationCount), state.groupName});
}

std::string finishedLine(const ProgressState& state, const std::string& configuration,
                         int frames, double elapsedSeconds)
{
    const std::string taken = durationText(elapsedSeconds);
    const std::string time =
        state.configurationsDone >= state.configurationCount
            ? messageWith(Message::allDoneIn, {taken})
            : messageWith(Message::soFarAndLeft,
                          {taken, durationText(secondsLeft(state, elapsedSeconds))});
    return messageWith(Message::configurationDone,
                       {countOf(state.configurationsDone, state.configurationCount),
                        configuration, std::to_string(frames),
                        messageText(frames == 1 ? Message::oneFrame : Message::manyFrames),
                        time});
}

ProgressReporter::ProgressReporter(std::FILE* stream, bool inPlace)
    : stream_(stream), inPlace_(inPlace), start_(std::chrono::steady_clock::now())
{
}

ProgressReporter::~ProgressReporter()
{
    clearLine();
}

void ProgressReporter::plan(int configurationCount, long frameCount, double workTotal)
{
    state_.configurationCount = configurationCount;
    state_.frameCount = frameCount;
    state_.workTotal = workTotal;
}

void ProgressReporter::beginGroup(int first, int last, const std::string& name)
{
    state_.groupFirst = first;
    state_.groupLast = last;
    state_.groupName = name;
}

void ProgressReporter::frameDone(double work)
{
    ++state_.framesDone;
    state_.workDone += work;
    if (!inPlace_)
        return;
    std::string line = inPlaceLine(state_, elapsedSeconds());
    // A line longer than the terminal would wrap, and the carriage return would rewrite only
    // its last part.
    int columns = terminalColumns(fileno(stream_));
    if (columns > 1 && line.size() > static_cast<size_t>(columns - 1))
        line.resize(static_cast<size_t>(columns - 1));
    std::fprintf(stream_, "%s%s%s", returnToLineStart, line.c_str(), eraseToLineEnd);
    std::fflush(stream_);
    lineShown_ = true;
}

void ProgressReporter::clearLine()
{
    if (!lineShown_)
        return;
    std::fprintf(stream_, "%s%s", returnToLineStart, eraseToLineEnd);
    std::fflush(stream_);
    lineShown_ = false;
}

void ProgressReporter::configurationDone(const std::string& configuration, int frames)
{
    ++state_.configurationsDone;
    if (inPlace_)
        return;
    std::fprintf(stream_, "%s\n",
                 finishedLine(state_, configuration, frames, elapsedSeconds()).c_str());
    std::fflush(stream_);
}

double ProgressReporter::elapsedSeconds() const
{
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    return elapsed.count();
}
