// doc_tables_test.cpp -- the option tables of docs/rtshot.md and docs/rtbench.md and the column
// table of docs/rtbench.md name what the tools' own tables hold, in their order; the docs'
// sanitizer stage leaves out what dev.sh's does
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tools/rtbench/bench_request.h"
#include "tools/rtbench/summary.h"
#include "tools/rtshot/shot_request.h"

namespace {

// The names in backticks in the first cell of each row of the document's table whose header
// row is header, in order: "| `--lights 1\|2` | ..." gives "--lights 1|2".
std::vector<std::string> firstCellNames(const std::string& document, const std::string& header)
{
    std::vector<std::string> lines = linesOf(readText(sourceRoot() + "/" + document));
    std::vector<std::string> names;
    size_t row = 0;
    while (row < lines.size() && lines[row] != header)
        ++row;
    EXPECT_LT(row, lines.size()) << document << " has no table headed " << header;
    for (row += 2; row < lines.size() && lines[row].rfind("| ", 0) == 0; ++row) {
        std::string cell = lines[row].substr(2, lines[row].find(" | ", 2) - 2);
        for (size_t open = cell.find('`'); open != std::string::npos;) {
            size_t close = cell.find('`', open + 1);
            std::string name = cell.substr(open + 1, close - open - 1);
            for (size_t bar = name.find("\\|"); bar != std::string::npos; bar = name.find("\\|"))
                name.erase(bar, 1);
            names.push_back(name);
            open = cell.find('`', close + 1);
        }
    }
    return names;
}

template <typename Request>
std::vector<std::string> headsOf(const OptionTable<Request>& rows)
{
    std::vector<std::string> heads;
    for (const ToolOption<Request>& row : rows)
        heads.push_back(optionHead(row.name, row.valueName));
    return heads;
}

const std::string optionTable = "| option | meaning | default |";

TEST(DocTables, ShotOptionsAreTheToolsOwn)
{
    EXPECT_EQ(firstCellNames("docs/rtshot.md", optionTable), headsOf(shotOptions()));
}

TEST(DocTables, BenchOptionsAreTheToolsOwn)
{
    EXPECT_EQ(firstCellNames("docs/rtbench.md", optionTable), headsOf(benchOptions()));
}

TEST(DocTables, BenchColumnsAreTheTablesOwn)
{
    EXPECT_EQ(firstCellNames("docs/rtbench.md", "| column | what it holds |"),
              tableColumnNames());
}

// The labels between the quotes that follow marker in text, split at the bars.
std::set<std::string> labelsAfter(const std::string& text, const std::string& marker)
{
    size_t start = text.find(marker);
    EXPECT_NE(start, std::string::npos) << "no " << marker;
    start = text.find('\'', start) + 1;
    std::set<std::string> labels;
    std::string expression = text.substr(start, text.find('\'', start) - start);
    for (size_t from = 0;; ) {
        size_t bar = expression.find('|', from);
        labels.insert(expression.substr(from, bar - from));
        if (bar == std::string::npos)
            return labels;
        from = bar + 1;
    }
}

// The words in backticks from marker to the next colon.
std::set<std::string> quotedWordsAfter(const std::string& text, const std::string& marker)
{
    size_t start = text.find(marker);
    EXPECT_NE(start, std::string::npos) << "no " << marker;
    std::string part = text.substr(start, text.find(':', start) - start);
    std::set<std::string> words;
    for (size_t open = part.find('`'); open != std::string::npos;) {
        size_t close = part.find('`', open + 1);
        words.insert(part.substr(open + 1, close - open - 1));
        open = part.find('`', close + 1);
    }
    return words;
}

// What the sanitizer build leaves out, as dev.sh says it and as the docs do.
TEST(DocTables, SanitizerStageLeavesOutWhatDevShDoes)
{
    std::string devSh = readText(sourceRoot() + "/dev.sh");
    std::string sanitizerStage = devSh.substr(devSh.find("sanitizer_tests() {"));
    std::set<std::string> leftOut = labelsAfter(sanitizerStage, "-LE '");
    std::string testing = readText(sourceRoot() + "/docs/testing.md");
    std::replace(testing.begin(), testing.end(), '\n', ' ');
    EXPECT_EQ(labelsAfter(testing, "(`ctest -LE"), leftOut) << "docs/testing.md";
    std::string reliability = readText(sourceRoot() + "/docs/reliability.md");
    std::replace(reliability.begin(), reliability.end(), '\n', ' ');
    EXPECT_EQ(quotedWordsAfter(reliability, "every test except those labelled"), leftOut)
        << "docs/reliability.md";
}

}  // namespace
