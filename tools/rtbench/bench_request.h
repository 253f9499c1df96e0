// bench_request.h -- what rtbench is asked for: its command line read strictly, what was not
// given, and the files it is to write, checked and opened before any frame
#pragma once

#include <string>
#include <vector>

#include "common/options.h"
#include "common/output_file.h"

constexpr int defaultTickCount = 32;

struct BenchRequest {
    std::vector<SceneName> scenes;
    std::vector<Resolution> traceSizes;
    std::vector<int> gridSteps;
    int tickCount = defaultTickCount;
    std::vector<int> threadCounts;  // each measured in turn; every configuration at each
    std::vector<DrawingPath> drawingPaths;  // likewise
    FrameRequest frame;  // lights and window
    bool quick = false;
    std::string csvPath;
    std::string framesPath;
    bool help = false;
    bool version = false;
};

// rtbench's options; the frame options among them go to the shared rows of their names.
const OptionTable<BenchRequest>& benchOptions();

// The arguments after the program's name, every one an option of benchOptions() with its value;
// --csv and --frames may not be spelled the same. False with the message: one line, without
// the program's name.
bool parseBenchArguments(const std::vector<std::string>& arguments, BenchRequest& request,
                         std::string& error);
// What rtbench --help prints.
std::string benchHelpText();

// What was not given: both scenes, and all resolutions and grid steps, or --quick's.
void fillDefaults(BenchRequest& request);

struct BenchOutputs {
    OutputFile csv;
    OutputFile frames;
    std::vector<OutputFile*> all() { return {&csv, &frames}; }
};

// Opens the files of the request that were asked for, as openOutputFiles does. False with
// the message; then nothing is left of either.
bool openBenchOutputs(const BenchRequest& request, BenchOutputs& outputs, std::string& error);
