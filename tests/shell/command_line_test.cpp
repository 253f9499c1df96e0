// command_line_test.cpp -- boxtrace and spheretrace run as child processes without any
// display: --help, --version and refused arguments answer before a display is needed
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "vexlar_version.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};

const Program programs[] = {{"boxtrace", BOXTRACE_PATH}, {"spheretrace", SPHERETRACE_PATH}};

class CommandLine : public ::testing::TestWithParam<Program> {
protected:
    ScratchFolder folder;

    ToolRun run(const std::vector<std::string>& arguments)
    {
        return runTool(GetParam().path, arguments, folder.path);
    }
};

TEST_P(CommandLine, HelpAnswersWithoutADisplay)
{
    ToolRun help = run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + GetParam().name + " [OPTION]...\n", 0), 0u)
        << help.out;
    for (const char* option : {"--max-fps N", "--vsync", "--threads N", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Nothing of the program started: no folder or file appeared where it ran.
    EXPECT_TRUE(folderEntries(folder.path).empty());
}

TEST_P(CommandLine, VersionIsTheProjectsOwn)
{
    ToolRun version = run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, std::string(GetParam().name) + " (Vexlar) " + vexlarVersion + "\n");
}

// Refused with status 2 and one line that names the argument, before the missing display is
// noticed (which would give status 1): an unknown option and a bad value. Every refusal and
// its message: program_options_test.
TEST_P(CommandLine, RefusedArgumentsGiveOneLineAndStatusTwo)
{
    const std::vector<std::vector<std::string>> refused = {{"--bogus"}, {"--max-fps", "fast"}};
    for (const std::vector<std::string>& arguments : refused) {
        SCOPED_TRACE(arguments.back());
        ToolRun refusal = run(arguments);
        EXPECT_EQ(refusal.exitStatus, 2);
        EXPECT_EQ(refusal.out, "");
        EXPECT_EQ(lineCount(refusal.err), 1u) << refusal.err;
        EXPECT_EQ(refusal.err.rfind(std::string(GetParam().name) + ": ", 0), 0u) << refusal.err;
        EXPECT_NE(refusal.err.find(arguments.back()), std::string::npos) << refusal.err;
    }
}

TEST_P(CommandLine, HelpThatCannotBeWrittenFails)
{
    ToolLaunch launch;
    launch.stdoutPath = "/dev/full";
    ToolProcess process = startTool(GetParam().path, {"--help"}, folder.path, launch);
    ToolRun full = finishTool(process);
    EXPECT_EQ(full.exitStatus, 1);
    EXPECT_EQ(lineCount(full.err), 1u) << full.err;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
}

// Without arguments the program runs as it always did: here, without a display, it says so.
TEST_P(CommandLine, NoArgumentsRunTheProgram)
{
    ToolRun plain = run({});
    EXPECT_EQ(plain.exitStatus, 1);
    EXPECT_NE(plain.err.find("no display found"), std::string::npos) << plain.err;
}

// Where no X server takes the program, whichever of SDL's other video drivers could start
// instead (its invisible ones, or the one the user names), one line and status 1 at once: no
// window without an X server behind it, and no error box waiting where nobody looks.
TEST_P(CommandLine, NoXServerGivesOneLineAndStatusOne)
{
    const std::vector<std::vector<std::pair<std::string, std::string>>> environments = {
        {{"SDL_VIDEODRIVER", "offscreen"}},
        {{"SDL_VIDEODRIVER", "dummy"}},
        {{"DISPLAY", ":4711"}},  // no server there
        {{"DISPLAY", ":4711"}, {"SDL_VIDEODRIVER", "offscreen"}},
    };
    for (const auto& environment : environments) {
        SCOPED_TRACE(environment.back().first + "=" + environment.back().second);
        ToolRun plain = runTool(GetParam().path, {}, folder.path, environment);
        EXPECT_FALSE(plain.timedOut);
        EXPECT_EQ(plain.exitStatus, 1);
        EXPECT_EQ(lineCount(plain.err), 1u) << plain.err;
        EXPECT_NE(plain.err.find("no display found"), std::string::npos) << plain.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
