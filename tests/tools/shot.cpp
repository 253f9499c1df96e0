// shot.cpp -- rtshot's outputs read back for tests
#include "tests/tools/shot.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

// Runs rtshot once and turns what it leaves behind into a Shot. takeShot has the picture and
// samples written under fixed names in the scratch folder, then reads the PNG, the samples table
// and the "name: value" lines of standard output, in that order. The first step that fails stores
// its reason in problem and ends the reading, so later fields stay empty.
std::string rtshotPath()
{
    return RTSHOT_PATH;
}

bool readSamplesFile(const std::string& path, std::vector<SampleRow>& samples, std::string& error)
{
    std::ifstream stream(path);
    std::string line;
    if (!std::getline(stream, line) || line != "column\trow\tsignature\tred\tgreen\tblue") {
        error = path + ": missing or wrong header";
        return false;
    }
    samples.clear();
    int lineNumber = 1;
    while (std::getline(stream, line)) {
        ++lineNumber;
        std::istringstream fields(line);
        std::string column, row, signature, colour[3];
        std::getline(fields, column, '\t');
        std::getline(fields, row, '\t');
        std::getline(fields, signature, '\t');
        for (std::string& c : colour)
            std::getline(fields, c, '\t');
        SampleRow sample{};
        char* end = nullptr;
        // A short line leaves the last colour empty. The last getline reaches the end of the line
        // only when no tab follows the sixth field, so a seventh field or a trailing tab is
        // refused.
        bool ok = !column.empty() && !colour[2].empty() && fields.eof();
        sample.column = static_cast<int>(std::strtol(column.c_str(), &end, 10));
        // strtol stops at the first character it cannot use, so "12x" leaves end on the x and the
        // line is refused.
        ok = ok && *end == '\0';
        sample.row = static_cast<int>(std::strtol(row.c_str(), &end, 10));
        ok = ok && *end == '\0';
        sample.signature = static_cast<uint32_t>(std::strtoul(signature.c_str(), &end, 10));
        ok = ok && *end == '\0';
        for (int c = 0; c < 3; ++c) {
            sample.colour[c] = std::strtof(colour[c].c_str(), &end);
            ok = ok && *end == '\0';
        }
        if (!ok) {
            error = path + ": line " + std::to_string(lineNumber) + " malformed: " + line;
            return false;
        }
        samples.push_back(sample);
    }
    return true;
}

Shot takeShot(const std::vector<std::string>& arguments, const ScratchFolder& scratch,
              const std::string& workingDirectory)
{
    std::string pngPath = scratch.path + "/frame.png";
    std::string samplesPath = scratch.path + "/frame.samples";
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"--png", pngPath, "--samples", samplesPath, "--stats"});
    Shot shot;
    shot.run = runTool(rtshotPath(), all, workingDirectory);
    if (shot.run.exitStatus != 0) {
        shot.problem = "rtshot exited with " + std::to_string(shot.run.exitStatus) + ": " +
                       shot.run.err;
        return shot;
    }
    std::string error;
    if (!readPng(pngPath, shot.picture, error) ||
        !readSamplesFile(samplesPath, shot.samples, error)) {
        shot.problem = error;
        return shot;
    }
    // The text before the first ": " is the key and the number after it the value: for "frames:
    // 12" colon is 6 and parsing starts at index 8. Lines without the separator are skipped, and a
    // repeated key keeps its last value.
    for (const std::string& line : linesOf(shot.run.out)) {
        size_t colon = line.find(": ");
        if (colon != std::string::npos)
            shot.stats[line.substr(0, colon)] = std::strtod(line.c_str() + colon + 2, nullptr);
    }
    return shot;
}
