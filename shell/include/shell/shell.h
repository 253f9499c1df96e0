// shell.h -- what the application shell offers: the program entry with its command line and
// main loop, the window with its rendering context and display mode, the program icon and the
// BMP decoder, and the services the frame is handed (tick, title, About box, reading pictures
// and finding the help picture).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frame/frame.h"

constexpr int startWidth = 640;
constexpr int startHeight = 480;
constexpr int startColourBits = 32;

// What the command line asks of a program; the defaults are the program without arguments.
struct ProgramOptions {
    int maxFps = 0;      // at most this many frames a second, sleeping between them; 0: no limit
    bool vsync = false;  // a swap interval of 1 where the driver offers one
    int threads = 0;     // sampling threads; 0: as VEXLAR_THREADS says, or every hardware thread
    bool drawGiven = false;       // draw names the drawing path; else VEXLAR_DRAW, or the
    DrawingPath draw = meshPath;  // renderer's choice
    Resolution traceSize = {0, 0};  // the trace size to start at; 0 x 0: the table's start row
    // F8's full screen: over the display at its current mode, or (false) at 640 x 480, the
    // display switched to it.
    bool fullscreenDesktop = false;
    bool noPipeline = false;  // the frames one after the other, whatever VEXLAR_PIPELINE says
};

// What --help and --version say of a program.
struct ProgramIdentity {
    const char* name;         // the program's file name, "boxtrace"
    const char* description;  // what it shows, lines of at most 78 characters
};

// A program's main (programs/boxtrace_main.cpp, programs/spheretrace_main.cpp): closed standard
// descriptors opened on /dev/null, the command line read with the program's identity, the
// quit watch started, then runProgram with the program's scene and shellServices. Returns
// the exit status.
int programMain(const ProgramIdentity& identity, const SceneHooks& scene, int argc, char** argv);

enum class OptionsVerdict { run, help, version, refused };

// Reads the arguments that follow the program's name. Every argument must be an option of
// the program with a good value: otherwise refused, with a one-line error naming the argument.
// Then --help comes before --version, and run leaves in options what was asked for.
OptionsVerdict parseProgramOptions(const std::vector<std::string>& arguments,
                                   ProgramOptions& options, std::string& error);
// The texts of --help and --version; the manual pages are made from them.
std::string programHelpText(const ProgramIdentity& identity);
std::string programVersionText(const ProgramIdentity& identity);

// The command line of a program's main, read before anything needs a display. True when the
// program is to run with options. False when it has answered and must end with exitStatus:
// the --help or --version text on standard output (0; 1 if it could not be written), or a
// refusal in one line on standard error (2).
bool readProgramOptions(const ProgramIdentity& identity, int argc, char** argv,
                        ProgramOptions& options, int& exitStatus);

// Start, main loop and end of both programs; returns the exit status. The renderer is
// handed the hooks (the program's scene, the services: shellServices in the programs). The
// frames are sampled on every hardware thread, or on as many as --threads or VEXLAR_THREADS
// says, and drawn by the path that suits the renderer, or by the one --draw or VEXLAR_DRAW
// names; in a pipeline (each frame sampled while the one before is shown) unless
// --no-pipeline or VEXLAR_PIPELINE=0 asks for one frame after the other.
int runProgram(const FrameHooks& hooks, const ProgramOptions& options = ProgramOptions());

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that no file
// opened later takes its number and a message meant for the terminal ends up in it (an output
// file, the X server's connection). What goes to a closed output is lost. False when
// /dev/null cannot be opened (Message::standardDescriptorsClosed then says so). Call first
// thing in main, before anything opens a file.
bool openClosedStandardDescriptors();

// Ends the process by the signal's default action, from the calling thread, so that the
// exit status tells that it was the signal (128 + signal): the last resort of the programs'
// and the tools' signal handling.
[[noreturn]] void endBySignal(int signalNumber);

// Blocks SIGINT, SIGTERM and SIGHUP, those not ignored at the start (a nohup stays), in the
// calling thread and every thread it starts later, and starts a thread that waits for the
// first of them and calls onSignal with it. Without that thread the signals stay unblocked,
// so that they still end the process. The programs' quit watch and the tools' clean-up.
void startSignalWatch(void (*onSignal)(int));

constexpr const char* threadsVariable = "VEXLAR_THREADS";
// The sampling threads the environment asks for: VEXLAR_THREADS, or every hardware thread
// when it is not set; a value that is no count from 1 to 256 is refused with one line on
// stderr, and every hardware thread is used.
int samplingThreadsWanted();

constexpr const char* pipelineVariable = "VEXLAR_PIPELINE";
// Whether the environment asks for the frames in a pipeline: VEXLAR_PIPELINE is 1 or unset for
// yes, 0 for no; any other value is refused with one line on stderr, and the frames are
// pipelined.
bool pipelineWanted();

constexpr const char* drawVariable = "VEXLAR_DRAW";
// Asks the frame for the drawing path VEXLAR_DRAW names ("mesh" or "image"); without it, or
// with any other value (refused with one line on stderr), for the renderer's choice.
void requestDrawingPathOfEnvironment();

// Opens the window, its rendering context and (in full screen) the display mode, then has the
// frame set the renderer's context up (setUpRenderingContext), which builds the scene through
// renderer.hooks. False after reporting.
bool openRenderWindow(const char* caption, int width, int height, int colourBits,
                      bool fullscreenMode);
// Releases whatever exists of display mode, context, window and class. Safe when partly open.
void closeRenderWindow();

// The programs' icon: a shaded ball over a chequered floor, on transparency, as size x size
// RGBA pixels, rows from the top. The window's icon is the one of size 32; the installed
// icons of the other sizes are drawn by the same code, not scaled from it.
void drawProgramIcon(int size, unsigned char* rgba);

// The largest side of a picture the decoder takes: sixteen times the help picture's, and a
// whole picture of it is 48 MB. Larger ones are refused before any pixel memory is taken.
constexpr int maxBitmapSide = 4096;

// Decodes the bytes of a Windows BMP file. On failure returns false with a reason.
bool decodeBitmap(const unsigned char* bytes, size_t size, RgbImage& image, std::string& error);

// ---- The services the frame is handed ----

// The window system's 32-bit millisecond count; wraps after 49.7 days.
uint32_t readTickCount();
// The title of the open window; nothing while none is open.
void setWindowTitle(const char* title);
// The modal About box, owned by the window; returns once it is closed.
void showAboutBox(const char* text);
// The help picture to read: helpImagePath where anything is there, else the copy installed
// beside the program (found from the program's own path) where that exists, else
// helpImagePath, whose loader then reports the picture missing.
std::string helpPicturePath();
// Reads and decodes a BMP file; on failure shows one message that names the file. Only a
// regular file is read, and of it only what its headers can use; memory in use peaks at
// about twice the decoded picture.
bool loadBitmapImage(const char* path, RgbImage& image);

// The five of them as the frame takes them.
extern const FrameServices shellServices;
