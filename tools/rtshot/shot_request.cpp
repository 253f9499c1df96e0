// shot_request.cpp -- what rtshot is asked for: its command line and the files it is to write
#include "rtshot/shot_request.h"

#include <cstddef>

#include "messages/messages.h"
#include "common/output_target.h"

namespace {

// Turns rtshot's command line into a request and the request into a list of output files. Each
// option's row in the table names a small store function that checks one value and writes it into
// the request; the same table produces the help text. Parsing must come first, because the
// planning step relies on an empty path meaning that the option was not given. Planning then
// decides how many files each option needs and names them before any is opened. Failures return
// false with the message in error.
const char* const usageHead =
    "Usage: rtshot --scene boxes|spheres [OPTION]...\n"
    "Renders the first frame after the scene's set-up without any display, as the\n"
    "program's frame step draws it, and writes what it drew.\n"
    "\n"
    "Options:\n";

// --png and --samples: a file name, "-" for standard output.
bool storeFileName(const std::string& name, const std::string& value, std::string& path,
                   std::string& error)
{
    // An empty name has to be refused here: later steps read an empty path as "option not given"
    // and would silently write nothing.
    if (value.empty()) {
        error = messageWith(Message::emptyFileName, {name});
        return false;
    }
    path = value;
    return true;
}

bool storePng(const std::string& name, const std::string& value, ShotRequest& request,
              std::string& error)
{
    return storeFileName(name, value, request.pngPath, error);
}

bool storeSamples(const std::string& name, const std::string& value, ShotRequest& request,
                  std::string& error)
{
    return storeFileName(name, value, request.samplesPath, error);
}

// The option takes no value, so there is nothing to check and it cannot fail.
bool storeStats(const std::string&, const std::string&, ShotRequest& request, std::string&)
{
    request.stats = true;
    return true;
}

bool storeSequence(const std::string& name, const std::string& value, ShotRequest& request,
                   std::string& error)
{
    // The bounds include both ends. The lower one matters to numberedPath() and the frame loop,
    // which count from 0 to one less than this number.
    if (!parseCountFromTo(value, 1, maxSequence, request.sequence))
        return refuseValue(name, value, "the frame count is 1 to " + std::to_string(maxSequence),
                           error);
    return true;
}

bool storeTickStep(const std::string& name, const std::string& value, ShotRequest& request,
                   std::string& error)
{
    if (!parseUnsigned32(value, request.tickStep))
        return refuseValue(name, value, "the step is a millisecond count from 0 to 4294967295",
                           error);
    return true;
}

bool storeThreads(const std::string& name, const std::string& value, ShotRequest& request,
                  std::string& error)
{
    if (!parseThreadCount(value.c_str(), request.threads))
        return refuseValue(name, value, messageText(Message::threadCountRule), error);
    return true;
}

bool storeDraw(const std::string& name, const std::string& value, ShotRequest& request,
               std::string& error)
{
    if (!parseDrawingPath(value.c_str(), request.draw))
        return refuseValue(name, value, messageText(Message::drawingPathRule), error);
    // Records that a choice was made, since request.draw alone cannot tell a chosen path from its
    // initial value. The drawing path is requested only when this is set.
    request.drawGiven = true;
    return true;
}

// The frame options, then rtshot's own, in the order --help lists them.
OptionTable<ShotRequest> shotOptionRows()
{
    OptionTable<ShotRequest> rows = frameOptionsOf<ShotRequest>();
    const OptionTable<ShotRequest> own = {
        {"--png", "FILE", storePng, "the drawn frame as a PNG picture"},
        {"--samples", "FILE", storeSamples,
         "every sample of the frame in creation order:\n"
         "column, row, signature, red, green, blue (tab-separated)"},
        {"--stats", nullptr, storeStats, "ray counters, sample and quad counts, times in ms"},
        {"--sequence", "N", storeSequence,
         "N frames one after the other, 1 to 300 (default 1), each\n"
         "file numbered before its extension (shot-00.png ...);\n"
         "a device or FIFO gets every frame in turn"},
        {"--tick-step", "MS", storeTickStep,
         "milliseconds from one frame of a sequence to the next,\n"
         "0 to 4294967295 (default 40)"},
        {"--threads", "N", storeThreads,
         "threads that sample the frame, 1 to 256 (default 1); with\n"
         "more than 1 the samples file lists the samples row by row"},
        {"--draw", "mesh|image", storeDraw,
         "how the picture is drawn: the mesh by OpenGL, or the image\n"
         "filled by the sampling threads (default: the image where\n"
         "OpenGL draws in software, else the mesh); the same picture"},
        helpOption<ShotRequest>,
        versionOption<ShotRequest>,
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

bool sceneGiven(const ShotRequest& request, std::string& error)
{
    if (!request.frame.sceneGiven)
        error = messageText(Message::sceneRequired);
    return request.frame.sceneGiven;
}

// Compares the names as typed. Two empty paths do not clash, but "-" given to both options does,
// since both would write to standard output.
bool distinctFiles(const ShotRequest& request, std::string& error)
{
    if (!request.pngPath.empty() && request.pngPath == request.samplesPath) {
        error = messageWith(Message::sameFileTwice,
                            {"--png", "--samples", quotedName(request.pngPath)});
        return false;
    }
    return true;
}

}  // namespace

const OptionTable<ShotRequest>& shotOptions()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid and parsing and help share one table.
    static const OptionTable<ShotRequest> rows = shotOptionRows();
    return rows;
}

bool parseShotArguments(const std::vector<std::string>& arguments, ShotRequest& request,
                        std::string& error)
{
    if (!parseToolOptions("rtshot", shotOptions(), arguments, request, error))
        return false;
    // --help and --version answer whatever else was asked for.
    if (request.help || request.version)
        return true;
    // The scene is checked first, and a missing one skips the second check, so error holds a
    // single message.
    return sceneGiven(request, error) && distinctFiles(request, error);
}

std::string shotHelpText()
{
    return usageHead + optionsHelp(shotOptions());
}

// The pointers refer to elements of pngs and samples, so they hold only until either vector is
// resized or destroyed. PNG files come before samples files.
std::vector<OutputFile*> ShotOutputs::all()
{
    std::vector<OutputFile*> files;
    for (OutputFile& file : pngs)
        files.push_back(&file);
    for (OutputFile& file : samples)
        files.push_back(&file);
    return files;
}

OutputFile& ShotOutputs::ofFrame(std::vector<OutputFile>& files, int frame)
{
    // A lone file serves every frame, which is how a device or FIFO receives a whole sequence;
    // otherwise frame indexes its own file and must be below the count.
    return files.size() == 1 ? files[0] : files[static_cast<size_t>(frame)];
}

namespace {

// path with the frame's number, as wide as the sequence's last, before its extension: a
// sequence of 60 writes shot-00.png to shot-59.png for shot.png.
std::string numberedPath(const std::string& path, int frame, int count)
{
    std::string number = std::to_string(frame);
    // Pads with zeros to the width of the last number: of 60 frames the last is 59, so frame 7
    // becomes "07". With 10 frames the last is 9 and no padding is added. frame must be below
    // count, or the unsigned subtraction could wrap.
    number.insert(0, std::to_string(count - 1).size() - number.size(), '0');
    // Where the file name begins after the last slash. A dot before it belongs to a directory, so
    // "out.d/shot" becomes "out.d/shot-00", not a changed directory name.
    size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    size_t dot = path.rfind('.');
    // A dot that starts the name (".hidden") is not an extension's.
    if (dot == std::string::npos || dot <= nameStart)
        return path + "-" + number;
    return path.substr(0, dot) + "-" + number + path.substr(dot);
}

// The files of one option: none when it was not given, one for a single frame or a device or
// FIFO, else one numbered file per frame. False with a message when the path cannot be used.
bool planOutput(const char* option, const std::string& path, int sequence,
                std::vector<OutputFile>& files, std::string& error)
{
    if (path.empty())
        return true;
    OutputTarget target;
    // The target's kind matters only for a sequence, so a single frame skips this and leaves
    // target unused.
    if (sequence > 1 && !resolveOutputTarget(path, target, error))
        return false;
    bool numbered = sequence > 1 && target.kind != TargetKind::stream;
    files.resize(numbered ? static_cast<size_t>(sequence) : 1);
    for (size_t i = 0; i < files.size(); ++i) {
        // Each file keeps its option's name along with its path.
        files[i].option = option;
        files[i].path = numbered ? numberedPath(path, static_cast<int>(i), sequence) : path;
    }
    return true;
}

}  // namespace

bool openShotOutputs(const ShotRequest& request, ShotOutputs& outputs, std::string& error)
{
    // The && order matters: all() runs only after both plans have sized their vectors, so its
    // pointers stay valid while the files are opened. A failed plan opens nothing.
    return planOutput("--png", request.pngPath, request.sequence, outputs.pngs, error) &&
           planOutput("--samples", request.samplesPath, request.sequence, outputs.samples,
                      error) &&
           openOutputFiles(outputs.all(), error);
}
