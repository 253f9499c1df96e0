// shot_request.h -- what rtshot is asked for: its command line read strictly, and the files it
// is to write, checked and opened before any frame
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/options.h"
#include "common/output_file.h"

// Each frame of a sequence has files of its own, all open until every one is written.
constexpr int maxSequence = 300;
constexpr uint32_t defaultTickStep = 40;  // 25 frames a second

struct ShotRequest {
    FrameRequest frame;
    std::string pngPath;
    std::string samplesPath;
    int sequence = 1;
    uint32_t tickStep = defaultTickStep;
    int threads = 1;
    bool drawGiven = false;
    DrawingPath draw = meshPath;
    bool stats = false;
    bool help = false;
    bool version = false;
};

// rtshot's options: the frame options, then its own.
const OptionTable<ShotRequest>& shotOptions();

// The arguments after the program's name, every one an option of shotOptions() with its value.
// Unless --help or --version is asked for, --scene is required and --png and --samples may
// not be spelled the same. False with the message: one line, without the program's name.
bool parseShotArguments(const std::vector<std::string>& arguments, ShotRequest& request,
                        std::string& error);
// What rtshot --help prints.
std::string shotHelpText();

// The outputs that were asked for, each under its temporary name until all are complete: one
// file of each kind for every frame of a sequence, or one device or FIFO for all of them.
struct ShotOutputs {
    std::vector<OutputFile> pngs;
    std::vector<OutputFile> samples;

    std::vector<OutputFile*> all();
    // Where frame number frame goes: its own file, or the stream every frame shares.
    static OutputFile& ofFrame(std::vector<OutputFile>& files, int frame);
};

// Works out every file of the request (numbered for a sequence) and opens them all, as
// openOutputFiles does. False with the message; then nothing is left of any of them.
bool openShotOutputs(const ShotRequest& request, ShotOutputs& outputs, std::string& error);
