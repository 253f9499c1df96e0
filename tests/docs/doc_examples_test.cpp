// doc_examples_test.cpp -- the examples of README.md and docs/ run as they are shown, and the
// ctest expressions the text gives select the tests it says
//
// An example is an indented code block whose lines begin with "$ ": each such line (continued
// on the next by a final backslash) is a command, the lines after it up to the next command or
// the block's end what it prints, standard output and error together, and "[exit status N]"
// when it ends with a status other than 0. In a printed line "..." stands for any text, a line
// of "..." alone for any lines, and "~" before a number for any number: a measured figure.
// The commands run in a scratch folder in which build/ is this build and data/ the
// repository's, without a display, in the C locale.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string binaryDir = BINARY_DIR;
const std::string ctest = CTEST_COMMAND;

// README.md and every page under docs/, as paths from the repository's root.
std::vector<std::string> documents()
{
    std::vector<std::string> found = {"README.md"};
    for (const fs::directory_entry& entry : fs::directory_iterator(sourceRoot() + "/docs"))
        if (entry.path().extension() == ".md")
            found.push_back("docs/" + entry.path().filename().string());
    std::sort(found.begin() + 1, found.end());
    return found;
}

std::string documentText(const std::string& document)
{
    return readText(sourceRoot() + "/" + document);
}

struct Example {
    int line;  // of the command, from 1
    std::string command;
    std::vector<std::string> printed;
};

size_t indentOf(const std::string& line)
{
    return std::min(line.find_first_not_of(' '), line.size());
}

std::vector<Example> examplesOf(const std::string& document)
{
    std::vector<std::string> lines = linesOf(documentText(document));
    std::vector<Example> examples;
    for (size_t i = 0; i < lines.size();) {
        size_t indent = indentOf(lines[i]);
        if (indent < 4 || lines[i].compare(indent, 2, "$ ") != 0) {
            ++i;
            continue;
        }
        Example example{static_cast<int>(i + 1), lines[i].substr(indent + 2), {}};
        while (!example.command.empty() && example.command.back() == '\\' &&
               ++i < lines.size())
            example.command += "\n" + lines[i].substr(std::min(indent, lines[i].size()));
        for (++i; i < lines.size() && indentOf(lines[i]) == indent && indent < lines[i].size() &&
                  lines[i].compare(indent, 2, "$ ") != 0;
             ++i)
            example.printed.push_back(lines[i].substr(indent));
        examples.push_back(example);
    }
    return examples;
}

// What a shell command printed (standard output and error together) and its exit status, run
// in folder as the examples are.
std::string run(const std::string& command, const std::string& folder, int& status)
{
    ScratchFolder scripts;
    writeText(scripts.path + "/example.sh", command + "\n");
    std::string line = "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C sh '" +
                       scripts.path + "/example.sh' 2>&1";
    std::FILE* pipe = popen(line.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t got = 0;
    while (pipe != nullptr && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int waited = pipe != nullptr ? pclose(pipe) : -1;
    status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    return output;
}

// A printed line of an example as a pattern: "..." any text, "~" and a number any number.
std::regex patternOf(const std::string& printed)
{
    std::string pattern;
    for (size_t i = 0; i < printed.size();) {
        if (printed.compare(i, 3, "...") == 0) {
            pattern += ".*";
            i += 3;
        } else if (printed[i] == '~' && i + 1 < printed.size() && std::isdigit(printed[i + 1])) {
            pattern += "[-+]?[0-9]+(\\.[0-9]+)?";
            i = printed.find_first_not_of("0123456789.", i + 1);
            i = i == std::string::npos ? printed.size() : i;
        } else {
            if (std::string("\\^$.|?*+()[]{}").find(printed[i]) != std::string::npos)
                pattern += '\\';
            pattern += printed[i++];
        }
    }
    return std::regex(pattern);
}

bool linesMatch(const std::vector<std::string>& printed, size_t p,
                const std::vector<std::string>& actual, size_t a)
{
    if (p == printed.size())
        return a == actual.size();
    if (printed[p] == "...") {
        for (size_t from = a; from <= actual.size(); ++from)
            if (linesMatch(printed, p + 1, actual, from))
                return true;
        return false;
    }
    return a < actual.size() && std::regex_match(actual[a], patternOf(printed[p])) &&
           linesMatch(printed, p + 1, actual, a + 1);
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "    " + line + "\n";
    return text;
}

class DocExamples : public ::testing::TestWithParam<std::string> {};

TEST_P(DocExamples, PrintWhatTheTextShows)
{
    ScratchFolder folder;
    fs::create_directory_symlink(binaryDir, folder.path + "/build");
    fs::create_directory_symlink(sourceRoot() + "/data", folder.path + "/data");
    for (const Example& example : examplesOf(GetParam())) {
        int status = 0;
        std::vector<std::string> actual = linesOf(run(example.command, folder.path, status));
        if (status != 0)
            actual.push_back("[exit status " + std::to_string(status) + "]");
        EXPECT_TRUE(linesMatch(example.printed, 0, actual, 0))
            << GetParam() << ":" << example.line << ": $ " << example.command
            << "\nthe text shows:\n" << joined(example.printed) << "it printed:\n"
            << joined(actual);
    }
}

// The documents that hold examples.
std::vector<std::string> documentsWithExamples()
{
    std::vector<std::string> found;
    for (const std::string& document : documents())
        if (!examplesOf(document).empty())
            found.push_back(document);
    return found;
}

std::string testNameOf(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = fs::path(info.param).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Documents, DocExamples, ::testing::ValuesIn(documentsWithExamples()),
                         testNameOf);

// ---- ctest's selections ----

// A ctest command in the text: the selection it makes, "-R" or "-L", and its expression.
struct Selection {
    std::string option;
    std::string expression;
    size_t end;  // where the command's span ends in the text
};

// Every `ctest ... -R EXPR` and `ctest ... -L EXPR` (or -LE) in backticks; a span may go over
// a line's end.
std::vector<Selection> selectionsIn(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::vector<Selection> found;
    static const std::regex command(
        "`ctest[^`]*?(-R|-LE|-L) +('([^']*)'|([^ `]+))[^`]*`");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), command);
         m != std::sregex_iterator(); ++m) {
        std::string option = (*m)[1] == "-LE" ? "-L" : std::string((*m)[1]);
        std::string expression = (*m)[3].matched ? (*m)[3] : (*m)[4];
        found.push_back({option, expression, size_t(m->position() + m->length())});
    }
    return found;
}

// The alternatives of an expression, split at the bars outside parentheses.
std::vector<std::string> alternativesOf(const std::string& expression)
{
    std::vector<std::string> alternatives(1);
    int depth = 0;
    for (char c : expression) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == '|' && depth == 0)
            alternatives.emplace_back();
        else
            alternatives.back() += c;
    }
    return alternatives;
}

// The names of the tests ctest selects in this build.
std::vector<std::string> selectedTests(const std::string& option, const std::string& expression)
{
    int status = 0;
    std::string listing =
        run("'" + ctest + "' --test-dir '" + binaryDir + "' -N " + option + " '" + expression +
                "'",
            binaryDir, status);
    EXPECT_EQ(status, 0) << listing;
    std::vector<std::string> names;
    static const std::regex test(" *Test +#[0-9]+: (.*)");
    std::smatch m;
    for (const std::string& line : linesOf(listing))
        if (std::regex_match(line, m, test))
            names.push_back(m[1]);
    return names;
}

// A test's suite: "Kinds/OutputTarget.WrittenThrough/fifo" is OutputTarget's; a test that is
// not a GoogleTest case is its own.
std::string suiteOf(const std::string& test)
{
    size_t dot = test.find('.');
    if (dot == std::string::npos)
        return test;
    size_t slash = test.rfind('/', dot);
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    return test.substr(start, dot - start);
}

class DocSelections : public ::testing::TestWithParam<std::string> {};

// Each alternative of an expression the text gives selects some test: a test renamed or
// removed leaves no alternative that names nothing.
TEST_P(DocSelections, EachAlternativeSelectsTests)
{
    for (const Selection& selection : selectionsIn(documentText(GetParam())))
        for (const std::string& alternative : alternativesOf(selection.expression))
            EXPECT_FALSE(selectedTests(selection.option, alternative).empty())
                << GetParam() << ": ctest " << selection.option << " '" << selection.expression
                << "': \"" << alternative << "\" selects no test";
}

// Where the text says a selection "runs these", the suites it names after it, up to the next
// heading, are exactly the suites the selection runs.
TEST_P(DocSelections, NamedSuitesAreWhatTheSelectionRuns)
{
    std::string text = documentText(GetParam());
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    static const std::regex suiteName("`([A-Z][A-Za-z]+)`");
    for (const Selection& selection : selectionsIn(text)) {
        if (flat.compare(selection.end, 11, " runs these") != 0)
            continue;
        size_t heading = text.find("\n#", selection.end);
        std::string rest = text.substr(selection.end, heading == std::string::npos
                                                           ? std::string::npos
                                                           : heading - selection.end);
        std::set<std::string> named;
        for (auto m = std::sregex_iterator(rest.begin(), rest.end(), suiteName);
             m != std::sregex_iterator(); ++m)
            named.insert((*m)[1]);
        std::set<std::string> run;
        for (const std::string& test : selectedTests(selection.option, selection.expression))
            run.insert(suiteOf(test));
        EXPECT_EQ(named, run) << GetParam() << ": ctest " << selection.option << " '"
                              << selection.expression << "'";
    }
}

std::vector<std::string> documentsWithSelections()
{
    std::vector<std::string> found;
    for (const std::string& document : documents())
        if (!selectionsIn(documentText(document)).empty())
            found.push_back(document);
    return found;
}

INSTANTIATE_TEST_SUITE_P(Documents, DocSelections,
                         ::testing::ValuesIn(documentsWithSelections()), testNameOf);

}  // namespace
