// messages.cpp -- the table of every text the programs show the user
#include "messages/messages.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Holds the message texts in one constant table and turns a Message into finished text. The
// enumerator's value is the row's index, so a lookup is a single array access, and a check at
// compile time keeps the table and the enumeration in step. A text without gaps is handed out as
// it stands. One with gaps goes through fillGaps, which cuts it into pieces and passes them to an
// append function; messageWith collects them in a string, messageInto in the caller's buffer.
// Nothing here changes after compilation, so the functions share no mutable state.
struct MessageRow {
    // Repeats the row's own index. The lookups never read it; it is there for rowsFollowTheNames
    // to compare.
    Message message;
    // Points to a string literal, so the pointer, and views into the text, stay valid for the
    // whole run.
    const char* text;
};

// The texts keep their spelling letter for letter, slips included ("konnnte",
// "Regsitrierung"): they are the texts this family of programs has always shown.
constexpr MessageRow messageRows[] = {
    {Message::windowCaption, "Vexlar High Performance Rendering"},
    {Message::frameTitle, "F1 Help! fps {} / rays total {}/shadow {}/first {}/shadowCacheHit {}"},
    {Message::aboutText,
     "VXR Realtime Raytracing\n"
     "\n"
     "Adaptive sampling: rays only on a coarse grid, refined where\n"
     "neighbouring samples saw different objects, faces or shadows.\n"
     "\n"
     "Vexlar engine: frame control, ray tracer, sampler and shell.\n"
     "Windowing by SDL2, drawing by OpenGL (Mesa)."},

    {Message::errorCaption, "Vexlar: Error"},
    {Message::oglErrorCaption, "Vexlar: OGL Error"},
    {Message::winErrorCaption, "Vexlar: Win Error"},
    {Message::questionCaption, "Vexlar: OpenGL"},
    {Message::aboutCaption, "About"},
    {Message::okButton, "OK"},
    {Message::yesButton, "Ja"},
    {Message::noButton, "Nein"},

    {Message::windowedQuestion, "Vollbild Modus wird nicht unterstützt. Weiter im Fenster ?"},
    {Message::contextNotReleased, "DC/RC konnte nicht freigegeben werden"},
    {Message::renderingContextNotReleased, "Rendering Context konnte nicht freigegeben werden"},
    {Message::deviceContextNotReleased, "Device Context konnte nicht freigegeben werden"},
    {Message::windowNotReleased, "HWND konnte nicht freigegeben werden"},
    {Message::classNotUnregistered,
     "Regsitrierung der Fensterklasse konnte nicht rückgängig gemacht werden"},
    {Message::classNotRegistered, "Fensterklasse konnte nicht registriert werden"},
    {Message::deviceContextNotMade, "OpenGL Device Context konnte nicht erzeugt werden"},
    {Message::noPixelFormat, "Es wurde kein passendes Pixelformat gefunden"},
    {Message::pixelFormatNotSet, "Pixelformat konnnte nicht gesetzt werden"},
    {Message::renderingContextNotMade, "Es konnte kein OpenGL Rendering Context erzeugt werden"},
    {Message::renderingContextNotCurrent, "OpenGl Rendering Context konnte nicht aktiviert werden"},
    {Message::noSampleStore, "no memory for the sample store ({} MB)"},

    {Message::pictureNotLoaded, "Bilddatei \"{}\" konnte nicht geladen werden:\n{}"},
    {Message::fileEmpty, "Datei ist leer"},
    {Message::notABitmap, "keine Windows-BMP-Datei"},
    {Message::headerCut, "Datei ist abgeschnitten (Kopf unvollständig)"},
    {Message::unknownHeader, "unbekannter BMP-Kopf ({} Bytes)"},
    {Message::badPictureSize, "ungültige Bildgröße {} x {}"},
    {Message::compressedBitmap, "komprimierte BMP-Dateien werden nicht unterstützt"},
    {Message::unsupportedDepth, "{} Bit je Pixel werden nicht unterstützt"},
    {Message::fileCut, "Datei ist abgeschnitten ({} von {} Bytes)"},
    {Message::unexpectedPixelFormat, "unerwartetes Pixelformat nach der Umwandlung"},
    {Message::notConvertible, "nicht in 24-Bit-RGB umwandelbar: {}"},
    {Message::bitmapUnreadable, "BMP-Datei nicht lesbar: {}"},
    {Message::fileTooLarge, "Datei ist zu groß"},
    {Message::seekOutsideFile, "Suche außerhalb der Datei"},
    {Message::readingCancelled, "Lesen abgebrochen"},
    {Message::readOnly, "nur zum Lesen"},
    {Message::fileShrank, "Datei ist beim Lesen geschrumpft"},
    {Message::notARegularFile, "keine reguläre Datei"},
    {Message::fileNotFound, "Datei nicht gefunden"},

    // Each rule states its parser's limits: maxSamplingThreads, maxTraceSide.
    {Message::threadCountRule, "the thread count is 1 to 256"},
    {Message::drawingPathRule, "the drawing is mesh or image"},
    {Message::traceSizeRule, "the trace size is WxH, even sides from 2 to 4096"},
    {Message::optionRefused, "{}: {} (see {} {})"},
    {Message::unknownOption, "unknown option \"{}\""},
    {Message::optionNeedsValue, "{} needs a value: {}"},
    {Message::badOptionValue, "{} \"{}\": {}"},
    {Message::outputNotWritten, "{}: standard output could not be written ({})"},
    {Message::standardDescriptorsClosed,
     "a standard input, output or error is closed, and \"/dev/null\" cannot be opened for it"},
    {Message::programFault, "Vexlar: {}"},

    {Message::threadsVariableIgnored, "Vexlar: {}=\"{}\" ignored ({}); sampling on {} {}"},
    {Message::oneThread, "thread"},
    {Message::manyThreads, "threads"},
    {Message::drawVariableIgnored,
     "Vexlar: {}=\"{}\" ignored ({}); drawing by the path that suits the renderer"},
    {Message::pipelineVariableIgnored,
     "Vexlar: {}=\"{}\" ignored (the pipeline is 0 or 1); the frames in a pipeline"},
    {Message::threadsNotStarted,
     "Vexlar: {} sampling threads could not be started; sampling on one"},
    {Message::frameThreadNotStarted,
     "Vexlar: the frame thread could not be started; each frame is sampled before it is drawn"},
    {Message::noDisplay,
     "Vexlar: no display found (is DISPLAY set to a running X server?); this program needs a "
     "graphical desktop"},
    {Message::noSwapInterval,
     "Vexlar: --vsync: the OpenGL driver offers no swap interval here; frames are not kept in "
     "step with the display"},

    {Message::callFailed, "Vexlar: {} failed: {}"},
    {Message::displayLost,
     "Vexlar: the connection to the display \"{}\" was lost; the program ends"},
    {Message::noPixelFormatBits, "Vexlar: no pixel format has {} colour bits"},
    {Message::glxSetupRefused, "Vexlar: the X server refused OpenGL's set-up (request {}.{}: {})"},

    {Message::offscreenFailure, "offscreen OpenGL: {}"},
    {Message::eglCallFailed, "{} failed ({})"},
    {Message::unknownEglError, "unknown EGL error"},
    {Message::badFrameBufferSize, "a frame buffer needs a positive size, not {} x {}"},
    {Message::frameBufferIncomplete, "frame buffer incomplete (status 0x{})"},
    {Message::noPixelMemory, "no memory for the frame's pixels ({} kB)"},
    {Message::pixelsNotRead, "glReadPixels failed"},
    {Message::noEglConfig, "no EGL config with RGB {} bits, depth {} bits and desktop OpenGL"},
    {Message::noFrameBufferToRead, "no offscreen frame buffer to read"},

    {Message::toolFailure, "{}: {}"},
    {Message::fileFault, "{}: {}"},
    {Message::noOffscreenContext, "no offscreen OpenGL rendering context"},
    {Message::noPngWriterMemory, "out of memory for the PNG writer"},
    {Message::noPngReaderMemory, "out of memory for the PNG reader"},
    {Message::fileNotOpened, "{}: cannot be opened"},
    {Message::toolUnknownOption, "unknown option {} (see {} --help)"},
    {Message::toolMissingValue, "{} needs a value"},
    {Message::sceneRule, "the scene is boxes or spheres"},
    {Message::tickRule, "the tick is a millisecond count from 0 to 4294967295"},
    {Message::gridRule, "the grid step is 1, 2, 4, 8, 16 or 32"},
    {Message::lightsRule, "the light count is 1 or 2"},
    {Message::windowRule, "the window size is WxH, each side from 1 to {}"},
    {Message::unknownOverlay, "unknown overlay {} (points, rects)"},
    {Message::benchGridRule,
     "the grid step is 2, 4, 8, 16 or 32; the per-pixel reference (grid 1) is always measured"},
    {Message::threadsOrAllRule, "{}, or all"},
    {Message::sceneRequired, "--scene boxes|spheres is required"},
    {Message::emptyFileName, "{} needs a file name, not an empty one"},
    {Message::sameFileTwice, "{} and {} name the same file {}"},
    {Message::sameFileTwoNames, "{} {} and {} {} name the same file"},
    {Message::cannotBeWritten, "{}: cannot be written ({})"},
    {Message::noFifoReader, "no process reads the FIFO"},
    {Message::changedWhileOpened, "it changed while being opened"},
    {Message::isASocket, "it is a socket"},
    {Message::isABlockDevice, "it is a block device"},
    {Message::notARegularOutput, "it is not a regular file"},
    {Message::permissionsNotKept, "{}: its permission bits cannot be kept ({})"},
    {Message::writingFailed, "{}: writing failed ({})"},
    {Message::standardOutput, "standard output"},
    {Message::outputNeedsName, "an output file needs a name"},
    {Message::noMemoryForFrames, "no memory left for the frames"},
    {Message::shotThreadsNotStarted, "the sampling threads could not be started"},
    {Message::benchThreadsNotStarted, "{} sampling threads could not be started"},
    {Message::noPictureMemory, "no memory for a picture of the window's size"},
    {Message::noMeasurementMemory, "no memory left for the measurements"},

    {Message::benchProgress,
     "rtbench: {} frames, about {} left; configurations {}-{} of {} ({})"},
    {Message::configurationDone, "rtbench: configuration {} done: {}, {} {}; {}"},
    {Message::oneFrame, "frame"},
    {Message::manyFrames, "frames"},
    {Message::allDoneIn, "all in {}"},
    {Message::soFarAndLeft, "{} so far, about {} left"},
    {Message::partOfWhole, "{} of {}"},
    {Message::unknownDuration, "?"},
    {Message::durationSeconds, "{} s"},
    {Message::durationMinutes, "{} min {} s"},
    {Message::durationHours, "{} h {} min"},
};

// Walks the table with a counter that has to match each row's enumerator. A row left out, doubled
// or swapped shows at the first place where the two differ: if the row of frameTitle (1) were
// missing, aboutText (2) would meet the counter at 1 and the result would be false.
constexpr bool rowsFollowTheNames()
{
    int expected = 0;
    for (const MessageRow& row : messageRows)
        if (static_cast<int>(row.message) != expected++)
            return false;
    // The loop alone would accept a table that stops early, since its rows would still count up
    // from 0; comparing the total catches missing rows at the end. messageRowCount is derived from
    // durationHours, so that name has to stay last in the enumeration.
    return expected == messageRowCount;
}
// The lookups below index the table by enumerator without a check of their own; they rely on this
// assertion, which stops the build when a row is out of place.
static_assert(rowsFollowTheNames(), "one row for each Message, in the order of its names");

// Hands append the message's text piece by piece, each {} replaced by the next of values (by
// nothing once they run out), in order.
template <typename Value, typename Append>
void fillGaps(Message message, std::initializer_list<Value> values, Append append)
{
    // A view finds its length once and lets the pieces be cut out without copying or allocating,
    // which messageInto depends on.
    const std::string_view text = messageRows[static_cast<int>(message)].text;
    const Value* value = values.begin();
    size_t from = 0;
    // Only the table's text is searched, never a value, so a file name that contains {} is shown
    // as it is and takes no further value. With partOfWhole, "{} of {}", and the values 3 and 12,
    // the pieces are an empty one, "3", " of ", "12" and an empty one.
    for (size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", from)) {
        append(text.substr(from, at - from));
        // Too few values leave the remaining gaps empty, and surplus values are not used. For
        // const char* the view is made by looking for the ending zero, so a value must not be
        // null.
        if (value != values.end())
            append(std::string_view(*value++));
        // Steps over the two characters of the gap, so that the next search cannot find the same
        // one again.
        from = at + 2;
    }
    // What follows the last gap, or the whole text if it has none. When the text ends in a gap,
    // from equals its length, which substr allows, and the piece is empty.
    append(text.substr(from));
}

}  // namespace

// Returns the raw text, in which any {} is still unfilled. The caller gets a pointer into static
// storage and must not free it.
const char* messageText(Message message)
{
    return messageRows[static_cast<int>(message)].text;
}

// Each value goes in with its full length, zero bytes included, because it is held as a
// std::string. The string grows as pieces arrive, so this variant may allocate and can throw when
// memory runs out.
std::string messageWith(Message message, std::initializer_list<std::string> values)
{
    std::string filled;
    fillGaps(message, values, [&filled](std::string_view piece) { filled.append(piece); });
    return filled;
}

// The size counts bytes, not characters, and includes the ending zero. The values must not lie in
// out, since they are copied by memcpy while out is being written.
void messageInto(char* out, size_t size, Message message,
                 std::initializer_list<const char*> values)
{
    // With no room even for the zero, out is left untouched. Without this return, size - 1 would
    // wrap round to a huge number and the copies would run past the buffer.
    if (size == 0)
        return;
    size_t used = 0;
    fillGaps(message, values, [&](std::string_view piece) {
        // Keeps used at no more than size - 1, so the subtraction cannot wrap and one byte is left
        // for the zero. With size 6 and the text "3 of 12", "3" and " of " fill the 5 bytes, "12"
        // gets 0 bytes, and out holds "3 of ". Pieces that come after the buffer is full likewise
        // copy nothing.
        const size_t taken = std::min(piece.size(), size - 1 - used);
        std::memcpy(out + used, piece.data(), taken);
        used += taken;
    });
    // Written once, after the last piece; until then out is not a terminated string.
    out[used] = '\0';
}
