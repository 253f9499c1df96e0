// program_options_test.cpp -- the programs' command line (options, refusals, --help and
// --version) and where the help picture is looked for
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "shell/shell.h"
#include "shell/shell_internal.h"
#include "tests/support/test_files.h"
#include "vexlar_version.h"

namespace fs = std::filesystem;

namespace {

// Table-driven checks pass argument lists to parseProgramOptions and compare the verdict, the
// filled options and the error text; further tests hold the rule texts to the limits of their
// parsers and check the help and version texts. Each row starts from fresh options and a fresh
// error string, so no row depends on another. The picture tests build a small tree in a temporary
// folder, make it the working folder of the whole process and ask helpPictureFor for a path. They
// check only which path is chosen, not whether a picture can be loaded from it.
const ProgramIdentity testIdentity = {"testtrace", "Traces nothing at all, for the tests.\n"};

// An argument list with the verdict and the three values it must leave behind. An option that is
// not named must keep its default, so the empty list expects 0, false and 0.
struct AcceptedCase {
    std::vector<std::string> arguments;
    OptionsVerdict verdict;
    int maxFps;
    bool vsync;
    int threads;
};

TEST(ProgramOptions, AcceptedArgumentsAndWhatTheyAskFor)
{
    const OptionsVerdict run = OptionsVerdict::run;
    // Both ends of each range are taken: 0 and 1000 for the frame rate, 1 and 256 for the threads.
    // Leading zeros are decimal, so "007" gives 7. Help wins over a version asked for earlier, and
    // values read before either of them are still stored: the last row ends with version and 2
    // threads.
    const AcceptedCase cases[] = {
        {{}, run, 0, false, 0},
        {{"--max-fps", "30"}, run, 30, false, 0},
        {{"--max-fps", "0"}, run, 0, false, 0},
        {{"--max-fps", "1000"}, run, 1000, false, 0},
        {{"--max-fps", "007"}, run, 7, false, 0},
        {{"--vsync"}, run, 0, true, 0},
        {{"--threads", "1"}, run, 0, false, 1},
        {{"--threads", "256"}, run, 0, false, 256},
        {{"--threads", "3", "--vsync", "--max-fps", "60"}, run, 60, true, 3},
        {{"--max-fps", "30", "--max-fps", "20"}, run, 20, false, 0},  // the last one holds
        {{"--help"}, OptionsVerdict::help, 0, false, 0},
        {{"--version"}, OptionsVerdict::version, 0, false, 0},
        {{"--version", "--help"}, OptionsVerdict::help, 0, false, 0},
        {{"--threads", "2", "--version"}, OptionsVerdict::version, 0, false, 2},
    };
    for (const AcceptedCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += a + " ";
        // All rows fail at the same source lines, so the joined arguments tell which row it was.
        SCOPED_TRACE(shown);
        ProgramOptions options;
        std::string error;
        // The parser fills the error during the call; it is printed only when the verdict is not
        // the expected one.
        EXPECT_EQ(parseProgramOptions(c.arguments, options, error), c.verdict) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(options.maxFps, c.maxFps);
        EXPECT_EQ(options.vsync, c.vsync);
        EXPECT_EQ(options.threads, c.threads);
    }
}

// Arguments that must be refused whatever else stands beside them, with the whole text expected in
// the error.
struct RefusedCase {
    std::vector<std::string> arguments;
    const char* error;  // exactly what the one line says after the program's name
};

TEST(ProgramOptions, RefusedArgumentsAreNamedInOneLine)
{
    // This rule and the full-screen one are spelled out here, so rewording them breaks the test.
    // The thread and size rules are read from the message table and may be reworded freely; their
    // numbers are checked in a test of their own.
    const std::string fps = "the frame rate is 0 to 1000 frames a second";
    const std::string threads = messageText(Message::threadCountRule);
    const std::string size = messageText(Message::traceSizeRule);
    const std::string fullscreen = "the full screen is desktop or 640x480";
    // A request for help does not end the parsing: an unknown option before or after it still
    // refuses the line. Since --vsync takes no value, a "1" after it is read as an option of its
    // own. Values come only as the next argument, so "--max-fps=30" is one unknown name.
    const RefusedCase cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"-h"}, "unknown option \"-h\""},
        {{"boxes"}, "unknown option \"boxes\""},
        {{""}, "unknown option \"\""},
        {{"--max-fps=30"}, "unknown option \"--max-fps=30\""},
        {{"--help", "--bogus"}, "unknown option \"--bogus\""},
        {{"--bogus", "--help"}, "unknown option \"--bogus\""},
        {{"--vsync", "1"}, "unknown option \"1\""},
        {{"--help", "x"}, "unknown option \"x\""},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.error);
        ProgramOptions options;
        std::string error;
        EXPECT_EQ(parseProgramOptions(c.arguments, options, error), OptionsVerdict::refused);
        EXPECT_EQ(error, c.error);
    }
    // One option with one value that breaks its rule. A null value and an empty one differ: null
    // leaves the option as the last argument, while "" adds an argument that is there but empty.
    struct BadValue {
        const char* option;
        const char* value;  // null: missing
        std::string rule;
    };
    // Numbers are plain digits: signs, blanks and trailing letters are refused, as are values too
    // large for 64 bits. The sizes fail for separate reasons: 1921 is odd, 4098 is even but past
    // 4096, and 0 is below the smallest side. The separator is a small x, and the full-screen
    // words must match exactly, so "Desktop" and "640x480 " with its blank fail.
    const BadValue values[] = {
        {"--max-fps", nullptr, fps}, {"--max-fps", "", fps},     {"--max-fps", "-1", fps},
        {"--max-fps", "1001", fps},  {"--max-fps", "3x", fps},   {"--max-fps", " 30", fps},
        {"--max-fps", "+30", fps},   {"--max-fps", "99999999999999999999", fps},
        {"--max-fps", "fast", fps},
        {"--threads", nullptr, threads}, {"--threads", "0", threads}, {"--threads", "257", threads},
        {"--threads", "all", threads},
        {"--trace-size", nullptr, size}, {"--trace-size", "", size},
        {"--trace-size", "1920", size}, {"--trace-size", "1921x1080", size},
        {"--trace-size", "1920x1081", size}, {"--trace-size", "0x480", size},
        {"--trace-size", "4098x2", size}, {"--trace-size", "2x4098", size},
        {"--trace-size", "1920X1080", size}, {"--trace-size", "1920x1080x", size},
        {"--trace-size", "x1080", size}, {"--trace-size", "1920x", size},
        {"--trace-size", "-2x2", size}, {"--trace-size", "+2x2", size},
        {"--trace-size", " 2x2", size}, {"--trace-size", "99999999999999999998x2", size},
        {"--fullscreen", nullptr, fullscreen}, {"--fullscreen", "", fullscreen},
        {"--fullscreen", "Desktop", fullscreen}, {"--fullscreen", "1920x1080", fullscreen},
        {"--fullscreen", "640x480 ", fullscreen},
    };
    for (const BadValue& v : values) {
        std::vector<std::string> arguments = {v.option};
        if (v.value)
            arguments.push_back(v.value);
        // The value 0 for --threads gives: --threads "0": and the rule. With no value the text is:
        // --threads needs a value: and the rule.
        std::string expected = v.value ? std::string(v.option) + " \"" + v.value + "\": " + v.rule
                                       : std::string(v.option) + " needs a value: " + v.rule;
        SCOPED_TRACE(expected);
        ProgramOptions options;
        std::string error;
        EXPECT_EQ(parseProgramOptions(arguments, options, error), OptionsVerdict::refused);
        EXPECT_EQ(error, expected);
    }
}

// The rules live in the texts' table, away from the limits they state: each names its
// parser's bounds, and the parser takes the bound and refuses one past it.
TEST(ProgramOptions, RulesStateTheLimitsTheirParsersKeep)
{
    const std::string threads = messageText(Message::threadCountRule);
    // The text is searched for the range built from the constant, "1 to 256", so a changed limit
    // with an unchanged text fails here.
    EXPECT_NE(threads.find("1 to " + std::to_string(maxSamplingThreads)), std::string::npos);
    int count = 0;
    EXPECT_TRUE(parseThreadCount(std::to_string(maxSamplingThreads).c_str(), count));
    EXPECT_FALSE(parseThreadCount(std::to_string(maxSamplingThreads + 1).c_str(), count));

    const std::string size = messageText(Message::traceSizeRule);
    EXPECT_NE(size.find(std::to_string(minTraceSide) + " to " + std::to_string(maxTraceSide)),
              std::string::npos);
    Resolution resolution;
    const std::string side = std::to_string(maxTraceSide);
    // Two past the limit, not one: 4097 would be refused for being odd, whatever the limit, while
    // 4098 can only fail by its size.
    const std::string past = std::to_string(maxTraceSide + 2);
    EXPECT_TRUE(parseTraceSize((side + "x" + side).c_str(), resolution));
    EXPECT_FALSE(parseTraceSize((past + "x" + side).c_str(), resolution));

    const std::string paths = messageText(Message::drawingPathRule);
    // The rule has to mention each drawing path by the name that drawingPathName gives it.
    for (DrawingPath path : {meshPath, imagePath})
        EXPECT_NE(paths.find(drawingPathName(path)), std::string::npos);
}

// Any even size from 2 to 4096 a side; the last one given holds, and without one the table's
// start row stands (0 x 0).
TEST(ProgramOptions, TraceSizeTakesEvenSidesUpTo4096)
{
    struct SizeCase {
        std::vector<std::string> arguments;
        Resolution size;
    };
    // The rows cover both limits on either side. Leading zeros do not make a number octal:
    // "0640x0480" is 640 by 480. In the last row 2x2 replaces the whole earlier size, width and
    // height together.
    const SizeCase cases[] = {
        {{}, {0, 0}},
        {{"--trace-size", "1920x1080"}, {1920, 1080}},
        {{"--trace-size", "2x4096"}, {2, 4096}},
        {{"--trace-size", "4096x2"}, {4096, 2}},
        {{"--trace-size", "0640x0480"}, {640, 480}},
        {{"--trace-size", "1366x768", "--trace-size", "2x2"}, {2, 2}},
    };
    for (const SizeCase& c : cases) {
        ProgramOptions options;
        std::string error;
        EXPECT_EQ(parseProgramOptions(c.arguments, options, error), OptionsVerdict::run) << error;
        EXPECT_EQ(options.traceSize.width, c.size.width);
        EXPECT_EQ(options.traceSize.height, c.size.height);
    }
}

TEST(ProgramOptions, FullscreenIsDesktopOr640x480)
{
    // The first element spells out the pair type; the second takes its type from it.
    for (const auto& [value, desktop] :
         {std::pair<const char*, bool>{"desktop", true}, {"640x480", false}}) {
        ProgramOptions options;
        // Starting from the opposite value forces the parser to write the field. With the default
        // of false, a "640x480" that was accepted but ignored would pass unnoticed.
        options.fullscreenDesktop = !desktop;
        std::string error;
        EXPECT_EQ(parseProgramOptions({"--fullscreen", value}, options, error), OptionsVerdict::run);
        EXPECT_EQ(options.fullscreenDesktop, desktop) << value;
    }
    // Without the option, full screen means the 640x480 mode and not the desktop.
    EXPECT_FALSE(ProgramOptions().fullscreenDesktop);
}

// What help2man makes the manual page of: the usage line first, the sections it knows, every
// option and variable, and lines that fit a terminal.
TEST(ProgramOptions, HelpTextNamesEverythingTheProgramTakesAndReads)
{
    std::string help = programHelpText(testIdentity);
    std::vector<std::string> lines = linesOf(help);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Usage: testtrace [OPTION]...");
    EXPECT_NE(help.find(testIdentity.description), std::string::npos);
    // The line breaks around a heading require it to stand alone on its line. The blanks around an
    // option pin its indent and the gap before its description; the full-screen entry ends with a
    // line break instead, because its description starts on the next line.
    for (const char* word : {"\nOptions:\n", "\nKeys:\n", "\nEnvironment:\n", "\nFiles:\n",
                             "  --max-fps N ", "  --vsync ", "  --threads N ",
                             "  --trace-size WxH ", "  --fullscreen desktop|640x480\n",
                             "  --help ",
                             "  --version ", "  VEXLAR_THREADS ", "  ./data/keys.bmp ",
                             "../share/vexlar/keys.bmp", "  F1 ", "  F8 ", "  Esc "})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    for (const std::string& line : lines) {
        // The size counts bytes, which equals columns as long as the text is plain ASCII.
        EXPECT_LE(line.size(), 78u) << line;
        // A tab counts as one character but may fill up to eight columns, so it would get past the
        // width check above.
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        // An empty line is let through first, because back() must not be called on an empty
        // string.
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "\"" << line << "\"";
    }
}

TEST(ProgramOptions, VersionTextIsTheNameAndTheProjectsVersion)
{
    EXPECT_EQ(programVersionText(testIdentity), std::string("testtrace (Vexlar) ") +
                                                    vexlarVersion + "\n");
    // major.minor.patch, as the project's CMake version gives it
    std::string version = vexlarVersion;
    // Two dots separate three parts; the next check allows nothing but digits and dots, so a
    // suffix such as "-rc1" would fail.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
}

// A folder of the test's own as the working folder, given back at the end.
class HelpPictureFolder : public ::testing::Test {
protected:
    // The absolute path of the temporary folder, under which the tests build their trees.
    fs::path folder;
    // The working folder from before the test, which TearDown needs to go back to.
    fs::path previous;

    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vexlar_picture_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Read before the switch below, since afterwards the old folder could no longer be asked
        // for.
        previous = fs::current_path();
        fs::current_path(folder / ".");
    }

    // The process leaves the folder before it is deleted; otherwise later tests would run in a
    // working folder that no longer exists.
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // Makes a file of two bytes, with any parent folders it lacks. The stream is a temporary, so
    // the file is written and closed when the statement ends.
    static void touch(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "BM";
    }

    // An installed tree under the folder: prefix/bin/program, prefix/share/vexlar/keys.bmp.
    fs::path installedProgram(bool withPicture)
    {
        fs::path program = folder / "prefix" / "bin" / "testtrace";
        touch(program);
        // Without the picture the share folder is not made at all, so only the program's own path
        // exists under the prefix.
        if (withPicture)
            touch(folder / "prefix" / "share" / "vexlar" / "keys.bmp");
        return program;
    }
};

TEST_F(HelpPictureFolder, WorkingFoldersPictureComesFirst)
{
    // Both pictures exist here, so the result shows which place is preferred.
    touch(folder / "data" / "keys.bmp");
    EXPECT_EQ(helpPictureFor(installedProgram(true).string()), "./data/keys.bmp");
}

TEST_F(HelpPictureFolder, InstalledCopyBesideTheProgramWhereTheWorkingFolderHasNone)
{
    fs::path program = installedProgram(true);
    // The strings are compared as they are: the result must name the prefix folder directly, and
    // an equivalent path through "bin/.." would not match.
    EXPECT_EQ(helpPictureFor(program.string()),
              (folder / "prefix" / "share" / "vexlar" / "keys.bmp").string());
    // A data folder without the picture has none either.
    fs::create_directories(folder / "data");
    EXPECT_EQ(helpPictureFor(program.string()),
              (folder / "prefix" / "share" / "vexlar" / "keys.bmp").string());
}

TEST_F(HelpPictureFolder, NeitherThereNamesTheWorkingFoldersPicture)
{
    EXPECT_EQ(helpPictureFor(installedProgram(false).string()), "./data/keys.bmp");
    // An empty program path gives no folder to look beside, and the answer is again the working
    // folder's path.
    EXPECT_EQ(helpPictureFor(""), "./data/keys.bmp");
}

// Something at ./data/keys.bmp that is no good picture is read, and its loader says what is
// wrong with it: never quietly another file in its place.
TEST_F(HelpPictureFolder, AnythingAtTheWorkingFoldersPathIsReadAndNotReplaced)
{
    // The installed picture is present throughout, so a wrong fall-back to it would show in the
    // result.
    fs::path program = installedProgram(true);
    fs::path keys = folder / "data" / "keys.bmp";
    // The makers below create only the last part of the path, so its folder must exist first.
    fs::create_directories(folder / "data");
    // A thing to put at the picture's path. The makers capture nothing, which lets the lambdas
    // convert to plain function pointers.
    struct Kind {
        const char* name;
        void (*make)(const fs::path&);
    };
    // None of these is a usable picture, yet each exists. Opening the fifo for reading would block
    // until a writer came, so the lookup must decide without opening it. A file without
    // permissions can still be found, because that depends on its folder.
    const Kind kinds[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"empty file", [](const fs::path& p) { std::ofstream{p}; }},
        {"unreadable file",
         [](const fs::path& p) {
             touch(p);
             fs::permissions(p, fs::perms::none);
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        kind.make(keys);
        EXPECT_EQ(helpPictureFor(program.string()), "./data/keys.bmp");
        // Clears the path for the next kind, since mkfifo fails where something already exists.
        // remove_all handles the folder as well as the files.
        fs::remove_all(keys);
    }
    // A link to nothing is nothing there.
    fs::create_symlink(folder / "missing.bmp", keys);
    // The link itself exists, so a check that did not follow links would name the working folder's
    // path here.
    EXPECT_EQ(helpPictureFor(program.string()),
              (folder / "prefix" / "share" / "vexlar" / "keys.bmp").string());
}

}  // namespace
