// shot_request.cpp -- what rtshot is asked for: its command line and the files it is to write
#include "rtshot/shot_request.h"

#include <cstddef>

#include "common/output_target.h"

// Turns the command line into a ShotRequest, and the request into open output files. Parsing stops
// at the first bad argument and leaves the checks that span several options until all are read.
// openShotOutputs then plans one list of files per output option and opens both lists together.
// ofFrame relies on the sizes planned there: one shared entry, or one entry per frame.
bool parseShotArguments(const std::vector<std::string>& arguments, ShotRequest& request,
                        std::string& error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--stats") {
            request.stats = true;
            continue;
        }
        // Asking for help or the version does not end the loop, so a later unknown option still
        // fails the request.
        if (takeInformationOption(name, request.help, request.version))
            continue;
        bool takesValue = isFrameOption(name) || name == "--png" || name == "--samples" ||
                          name == "--threads" || name == "--sequence" || name == "--tick-step" ||
                          name == "--draw";
        if (!takesValue) {
            error = "unknown option \"" + name + "\" (see rtshot --help)";
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = name + " needs a value";
            return false;
        }
        // The next argument is taken as the value whatever it looks like: "--png --stats" names a
        // file "--stats".
        const std::string& value = arguments[++i];
        // An empty path stands for an option not given, so planOutput would silently skip the
        // output.
        if ((name == "--png" || name == "--samples") && value.empty()) {
            error = name + " needs a file name, not an empty one";
            return false;
        }
        if (name == "--draw") {
            if (!parseDrawingPath(value.c_str(), request.draw)) {
                error = "--draw \"" + value + "\": " + drawingPathRule;
                return false;
            }
            // Since draw already holds meshPath by default, this flag alone tells an explicit
            // "--draw mesh" from no choice.
            request.drawGiven = true;
        } else if (name == "--threads") {
            if (!parseThreadCount(value.c_str(), request.threads)) {
                error = "--threads \"" + value + "\": " + threadCountRule;
                return false;
            }
        } else if (name == "--sequence") {
            if (!parseCountFromTo(value, 1, maxSequence, request.sequence)) {
                error = "--sequence \"" + value + "\": the frame count is 1 to " +
                        std::to_string(maxSequence);
                return false;
            }
        } else if (name == "--tick-step") {
            if (!parseUnsigned32(value, request.tickStep)) {
                error = "--tick-step \"" + value +
                        "\": the step is a millisecond count from 0 to 4294967295";
                return false;
            }
        } else if (name == "--png") {
            request.pngPath = value;
        } else if (name == "--samples") {
            request.samplesPath = value;
        } else if (parseFrameOption(name, value, request.frame, error) != OptionResult::accepted) {
            return false;
        }
    }
    if (request.help || request.version)
        return true;
    if (!request.frame.sceneGiven) {
        error = "--scene boxes|spheres is required";
        return false;
    }
    // Both paths are empty when neither option was given, and equal then too, hence the first
    // test.
    if (!request.pngPath.empty() && request.pngPath == request.samplesPath) {
        error = "--png and --samples name the same file " + quotedName(request.pngPath);
        return false;
    }
    return true;
}

std::vector<OutputFile*> ShotOutputs::all()
{
    // The pointers lead into the two vectors, so they hold only while neither is resized.
    std::vector<OutputFile*> files;
    for (OutputFile& file : pngs)
        files.push_back(&file);
    for (OutputFile& file : samples)
        files.push_back(&file);
    return files;
}

OutputFile& ShotOutputs::ofFrame(std::vector<OutputFile>& files, int frame)
{
    // With a single entry the frame number is ignored; otherwise it must be below the list's size.
    return files.size() == 1 ? files[0] : files[static_cast<size_t>(frame)];
}

namespace {

// path with the frame's number, as wide as the sequence's last, before its extension: a
// sequence of 60 writes shot-00.png to shot-59.png for shot.png.
std::string numberedPath(const std::string& path, int frame, int count)
{
    std::string number = std::to_string(frame);
    // Frame 7 of 300 gets two zeros, since "299" has three digits, and becomes "007". The frame
    // must be below count, or the unsigned subtraction could wrap.
    number.insert(0, std::to_string(count - 1).size() - number.size(), '0');
    // The name's start keeps a dot in a folder from passing for an extension: in "out.d/shot" the
    // dot is at 3 and the name starts at 6, so frame 0 of 60 becomes "out.d/shot-00".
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
    if (sequence > 1 && !resolveOutputTarget(path, target, error))
        return false;
    // For a single frame the target was not resolved, and its kind is not read either: the first
    // test already settles it.
    bool numbered = sequence > 1 && target.kind != TargetKind::stream;
    files.resize(numbered ? static_cast<size_t>(sequence) : 1);
    for (size_t i = 0; i < files.size(); ++i) {
        files[i].option = option;
        files[i].path = numbered ? numberedPath(path, static_cast<int>(i), sequence) : path;
    }
    return true;
}

}  // namespace

bool openShotOutputs(const ShotRequest& request, ShotOutputs& outputs, std::string& error)
{
    // The order matters: all() collects its pointers only after both lists have their final size,
    // and a path that fails in planning stops the request before openOutputFiles is called.
    return planOutput("--png", request.pngPath, request.sequence, outputs.pngs, error) &&
           planOutput("--samples", request.samplesPath, request.sequence, outputs.samples,
                      error) &&
           openOutputFiles(outputs.all(), error);
}
