// program_options.cpp -- the programs' command line: the options, their --help and --version
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "shell/shell.h"
#include "shell_internal.h"
#include "vexlar_version.h"

namespace {

constexpr int maxFrameRate = 1000;  // the tick counts milliseconds: more cannot be kept apart
// Exit status once --help or --version has been written out in full; a normal run does not use it.
constexpr int exitAnswered = 0;
constexpr int exitWriteFailed = 1;
// Kept apart from exitWriteFailed, so that a script can tell a bad command line from an answer
// that could not be written.
constexpr int exitRefused = 2;

// Decimal digits only, from 0 to limit.
bool parseCountUpTo(const char* text, int limit, int& value)
{
    // The loop below would accept an empty text as 0, so it is refused first.
    if (*text == '\0')
        return false;
    // Signs, spaces and a trailing unit all fail the digit test, so "-1", "+5" and "60fps" are
    // refused, while leading zeros pass: "007" gives 7.
    long result = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        result = result * 10 + (*c - '0');
        // Tested after each digit, not at the end, so a long row of digits cannot overflow: result
        // is at most limit before the next step. With limit 1000, "1001" goes 1, 10, 100, 1001 and
        // is refused there.
        if (result > limit)
            return false;
    }
    // Written only on success, so a refused text leaves the caller's value as it was. The cast
    // loses nothing, because result is no larger than limit, itself an int.
    value = static_cast<int>(result);
    return true;
}

bool storeMaxFps(const char* value, ProgramOptions& options)
{
    return parseCountUpTo(value, maxFrameRate, options.maxFps);
}

// Options without a value share the store signature so that they fit the table. They ignore the
// pointer, which is nullptr for them, and must return true: the refusal branch in
// parseProgramOptions puts the value into its message.
bool storeVsync(const char*, ProgramOptions& options)
{
    options.vsync = true;
    return true;
}

bool storeThreads(const char* value, ProgramOptions& options)
{
    return parseThreadCount(value, options.threads);
}

bool storeTraceSize(const char* value, ProgramOptions& options)
{
    return parseTraceSize(value, options.traceSize);
}

bool storeFullscreen(const char* value, ProgramOptions& options)
{
    if (std::strcmp(value, "desktop") != 0 && std::strcmp(value, "640x480") != 0)
        return false;
    // Only the two accepted words get this far, so false here means 640x480. It is assigned rather
    // than just set, so in "--fullscreen desktop --fullscreen 640x480" the later one wins.
    options.fullscreenDesktop = std::strcmp(value, "desktop") == 0;
    return true;
}

bool storeNoPipeline(const char*, ProgramOptions& options)
{
    options.noPipeline = true;
    return true;
}

bool storeDraw(const char* value, ProgramOptions& options)
{
    // The flag keeps a drawing path chosen on the command line apart from the default, which is
    // what lets the option go before the environment variable.
    options.drawGiven = parseDrawingPath(value, options.draw);
    return options.drawGiven;
}

// One option of the programs. A new option is a row here, its store function and its field
// in ProgramOptions; one that stands for an environment variable also gets a row in
// variableRows, and its user reads the variable where the option was not given.
struct OptionRow {
    // Compared whole with the argument, dashes included, and printed unchanged by --help.
    const char* name;
    const char* valueName;  // as --help shows the value; nullptr for an option without one
    // Stores the value (nullptr for an option without one); false when it is not one of
    // the values the option takes.
    bool (*store)(const char* value, ProgramOptions& options);
    // Must be set in a row that has a valueName, since both refusals for a missing or bad value
    // quote it; nullptr is fine only where store cannot fail.
    const char* rule;  // what the value must be, for the refusal
    const char* help;  // the --help text, one paragraph
};

// Parser and help text both read this table, so a row added here is accepted and explained at
// once. The order matters only to --help, which prints the rows as they stand.
const OptionRow optionRows[] = {
    {"--max-fps", "N", storeMaxFps, "the frame rate is 0 to 1000 frames a second",
     "draw at most N frames a second, sleeping in between, so that a program left running "
     "leaves the processors free (0 to 1000; 0, the default: as fast as frames can come)"},
    {"--vsync", nullptr, storeVsync, nullptr,
     "swap the frames in step with the display's refresh where the OpenGL driver offers it "
     "(a line on stderr where not)"},
    {"--threads", "N", storeThreads, messageText(Message::threadCountRule),
     "sample each frame on N threads, 1 to 256, whatever VEXLAR_THREADS says (default: "
     "every processor the program may use)"},
    {"--trace-size", "WxH", storeTraceSize, messageText(Message::traceSizeRule),
     "trace W x H pixels from the start, even sides from 2 to 4096 (default 512x384); "
     "keys H and L step from there through the sizes of the table, among which this one "
     "stands by its pixel count"},
    {"--fullscreen", "desktop|640x480", storeFullscreen, "the full screen is desktop or 640x480",
     "what F8's full screen is: desktop covers the whole display at the mode it has, changing "
     "nothing, so no question comes; 640x480, the default, switches the display to 640 x 480 "
     "and asks whether to go on in a window where it cannot"},
    {"--draw", "mesh|image", storeDraw, messageText(Message::drawingPathRule),
     "how the frames are drawn, whatever VEXLAR_DRAW says: mesh, the quads handed to OpenGL, "
     "or image, the quads filled by the sampling threads and shown as one picture; the same "
     "picture either way (default: image where OpenGL draws in software, else mesh)"},
    {"--no-pipeline", nullptr, storeNoPipeline, nullptr,
     "sample and draw each frame before the next, whatever VEXLAR_PIPELINE says (default: "
     "each frame is sampled while the one before is shown, the same pictures a frame later)"},
};

// The environment variables the programs read, for --help.
struct VariableRow {
    const char* name;
    const char* help;
};

// Only the help text uses these rows; adding one documents a variable but does not make anything
// read it.
const VariableRow variableRows[] = {
    {threadsVariable,
     "sampling threads, 1 to 256, where --threads is not given; another value is named on "
     "stderr, and every processor is used"},
    {drawVariable,
     "the drawing, mesh or image, where --draw is not given; another value is named on "
     "stderr, and the renderer's choice is used"},
    {pipelineVariable,
     "0 to sample and draw each frame before the next, 1 (the default) for the frames in a "
     "pipeline, where --no-pipeline is not given; another value is named on stderr, and the "
     "frames are pipelined"},
};

// Named once because the parser, the help text and the hint at the end of a refusal all use it.
constexpr const char* helpOption = "--help";
constexpr const char* versionOption = "--version";
constexpr size_t helpColumn = 22;  // where the explanations of options and variables start
// With the help starting at column 22, this leaves 56 characters of explanation on a line.
constexpr size_t lineWidth = 78;

// The keys, for --help: the key or keys, and what they do.
const char* const keyRows[][2] = {
    {"F1", "the About box; the frames go on once it is closed"},
    {"F", "the sample-point overlay: a point at every sample"},
    {"B", "the object-rectangle overlay: each object's screen rectangle, outside which its "
          "primary rays are skipped"},
    {"Up, Down", "grid step doubled, halved (2 to 32; it starts at 4)"},
    {"H, L", "trace resolution a size up, down: 160x120, 320x240, 512x384 (the start), "
             "640x480, 800x600, 1024x768, and the --trace-size among them"},
    {"X", "one light or two"},
    {"F8", "full screen (640x480, or the whole display with --fullscreen desktop) and back"},
    {"Esc", "end the program (so does closing the window)"},
};

// Takes exact names only: neither a shortened "--max" nor a joined "--max-fps=60" is found, and
// the caller refuses both. The pointer is into the static table, so it stays valid for the whole
// run.
const OptionRow* findOption(const std::string& name)
{
    for (const OptionRow& row : optionRows)
        if (name == row.name)
            return &row;
    return nullptr;
}

// "  NAME VALUE          help", the help's words in lines of at most lineWidth
// characters, each further line under the first.
void appendEntry(std::string& text, const std::string& head, const std::string& help)
{
    // Two spaces of indent and at least two before the help leave 18 characters for the head.
    // "--draw mesh|image" has 17 and shares its line with the help; "--fullscreen desktop|640x480"
    // has 28 and gets its own.
    std::string line = "  " + head;
    // A head too long for its column stands on a line of its own.
    if (line.size() + 2 > helpColumn) {
        text += line + "\n";
        line.clear();
    }
    line.resize(helpColumn, ' ');
    // Tracks whether a help word is on the line yet; line.empty() could not tell, as the line
    // already holds the head or the padding.
    bool lineEmpty = true;
    size_t start = 0;
    while (start < help.size()) {
        // find gives npos at the last word, which min turns into the end of the text; start then
        // lands one past the end and the loop stops.
        size_t end = std::min(help.find(' ', start), help.size());
        std::string word = help.substr(start, end - start);
        // The 1 is the space that would go before the word. A word too long for any line is not
        // split: on an empty line the test is skipped and the word runs past the width.
        if (!lineEmpty && line.size() + 1 + word.size() > lineWidth) {
            text += line + "\n";
            line.assign(helpColumn, ' ');
            lineEmpty = true;
        }
        if (!lineEmpty)
            line += ' ';
        line += word;
        lineEmpty = false;
        start = end + 1;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still
    // pending here.
    text += line + "\n";
}

}  // namespace

// Works through the arguments from left to right, storing each option as it is read. A repeated
// option therefore takes its last value, and after a refusal the options before the bad one are
// already stored. error is set only when the verdict is refused.
OptionsVerdict parseProgramOptions(const std::vector<std::string>& arguments,
                                   ProgramOptions& options, std::string& error)
{
    bool help = false;
    bool version = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == helpOption) {
            // Noted rather than answered at once, so the rest of the line is still checked:
            // "--help --bogus" is refused, not answered with the help.
            help = true;
            continue;
        }
        if (name == versionOption) {
            version = true;
            continue;
        }
        const OptionRow* row = findOption(name);
        if (row == nullptr) {
            error = messageWith(Message::unknownOption, {name});
            return OptionsVerdict::refused;
        }
        const char* value = nullptr;
        if (row->valueName != nullptr) {
            if (i + 1 >= arguments.size()) {
                error = messageWith(Message::optionNeedsValue, {name, row->rule});
                return OptionsVerdict::refused;
            }
            // Takes the next argument whatever it looks like and steps over it, so "--max-fps
            // --vsync" offers "--vsync" as the frame rate and is refused. The pointer is into
            // arguments, which must outlive the store call.
            value = arguments[++i].c_str();
        }
        if (!row->store(value, options)) {
            error = messageWith(Message::badOptionValue, {name, value, row->rule});
            return OptionsVerdict::refused;
        }
    }
    // Help goes before version when both are given, in either order.
    if (help)
        return OptionsVerdict::help;
    return version ? OptionsVerdict::version : OptionsVerdict::run;
}

// Builds the whole text in memory, so the caller can write it in one go and check once whether
// that worked.
std::string programHelpText(const ProgramIdentity& identity)
{
    std::string text = std::string("Usage: ") + identity.name + " [OPTION]...\n";
    text += identity.description;
    text += "\nOptions:\n";
    for (const OptionRow& row : optionRows) {
        std::string head = row.name;
        if (row.valueName != nullptr)
            head += std::string(" ") + row.valueName;
        appendEntry(text, head, row.help);
    }
    // These two have no row in optionRows because they store nothing and the parser handles them
    // itself, so they are added by hand.
    appendEntry(text, helpOption, "show this help and end");
    appendEntry(text, versionOption, "show the name and version and end");
    text += "\nKeys:\n";
    for (const auto& row : keyRows)
        appendEntry(text, row[0], row[1]);
    text += "\nExit status:\n";
    appendEntry(text, "0", "after Escape, a closed window, SIGINT, SIGTERM or SIGHUP, or No to "
                           "the full-screen question");
    appendEntry(text, "1", "the window or its OpenGL context could not be opened, or there is "
                           "no display");
    appendEntry(text, "2", "an option it does not take, or a bad value");
    text += "\nEnvironment:\n";
    for (const VariableRow& row : variableRows)
        appendEntry(text, row.name, row.help);
    // The help picture and where it is looked for (helpPicturePath).
    text += "\nFiles:\n";
    appendEntry(text, helpImagePath,
                std::string("the key-help picture laid over the bottom right of the window, "
                            "read from the working folder; where there is none, the "
                            "installed copy: ") +
                    installedDataFolder + "/" + helpPictureName + " from the program's own "
                    "folder");
    return text;
}

std::string programVersionText(const ProgramIdentity& identity)
{
    return std::string(identity.name) + " (Vexlar) " + vexlarVersion + "\n";
}

// True means go on and run, with exitStatus untouched. False means the program is done: the answer
// or the refusal has been printed, and exitStatus holds what main is to return.
bool readProgramOptions(const ProgramIdentity& identity, int argc, char** argv,
                        ProgramOptions& options, int& exitStatus)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    OptionsVerdict verdict = parseProgramOptions(arguments, options, error);
    if (verdict == OptionsVerdict::run)
        return true;
    if (verdict == OptionsVerdict::refused) {
        std::fprintf(stderr, "%s\n",
                     messageWith(Message::optionRefused,
                                 {identity.name, error, identity.name, helpOption})
                         .c_str());
        exitStatus = exitRefused;
        return false;
    }
    std::string text = verdict == OptionsVerdict::help ? programHelpText(identity)
                                                       : programVersionText(identity);
    // Cleared so that an error left from earlier is not reported as the reason for a failed write;
    // if the failure sets none, EIO stands in below.
    errno = 0;
    bool written = std::fputs(text.c_str(), stdout) >= 0;
    // Output to a file or pipe is buffered, so a full disk may show only at the flush. The flush
    // stands left of && so that it runs even after fputs has failed.
    written = std::fflush(stdout) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "%s\n",
                     messageWith(Message::outputNotWritten,
                                 {identity.name, std::strerror(errno != 0 ? errno : EIO)})
                         .c_str());
    }
    exitStatus = written ? exitAnswered : exitWriteFailed;
    return false;
}
