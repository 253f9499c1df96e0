// messages.h -- every text the programs and the tools show the user, by name: the window's
// caption and title, the About box, the message boxes' captions, questions, buttons and
// failures, the help picture's reasons for refusal, the rules a refused value is told, the
// failures on stderr of the shell, the platforms, rtshot and rtbench, and rtbench's progress.
// The texts are in one table, messages.cpp, so that they are read together and a translation
// changes one file. The options' help stays in the option tables.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

enum class Message {
    // The window and the About box.
    windowCaption,
    frameTitle,  // {}: frames a second, {}: rays, {}: shadow rays, {}: primary rays,
                 // {}: shadow-cache hits
    aboutText,
    // Captions and buttons.
    errorCaption,
    oglErrorCaption,
    winErrorCaption,
    questionCaption,
    aboutCaption,
    okButton,
    yesButton,
    noButton,
    // The window's open and close.
    windowedQuestion,
    contextNotReleased,
    renderingContextNotReleased,
    deviceContextNotReleased,
    windowNotReleased,
    classNotUnregistered,
    classNotRegistered,
    deviceContextNotMade,
    noPixelFormat,
    pixelFormatNotSet,
    renderingContextNotMade,
    renderingContextNotCurrent,
    noSampleStore,  // {}: megabytes
    // The help picture.
    pictureNotLoaded,  // {}: the path, {}: the reason, one of those below or the system's
    fileEmpty,
    notABitmap,
    headerCut,
    unknownHeader,         // {}: the header's size in bytes
    badPictureSize,        // {}: width, {}: height
    compressedBitmap,
    unsupportedDepth,      // {}: bits per pixel
    fileCut,               // {}: the file's size, {}: the size its headers need
    unexpectedPixelFormat,
    notConvertible,        // {}: SDL's reason
    bitmapUnreadable,      // {}: SDL's reason
    fileTooLarge,
    seekOutsideFile,
    readingCancelled,
    readOnly,
    fileShrank,
    notARegularFile,
    fileNotFound,
    // The command line.
    threadCountRule,  // what parseThreadCount takes (sampling/)
    drawingPathRule,  // what parseDrawingPath takes (drawing/)
    traceSizeRule,    // what parseTraceSize takes (frame/)
    optionRefused,     // {}: the program, {}: why, {}: the program, {}: --help
    unknownOption,     // {}: the option
    optionNeedsValue,  // {}: the option, {}: its rule
    badOptionValue,    // {}: the option, {}: the value, {}: its rule
    outputNotWritten,  // {}: the program, {}: the system's reason
    standardDescriptorsClosed,
    programFault,      // {}: what went wrong
    // The start: environment, threads, display, swap interval.
    threadsVariableIgnored,   // {}: variable, {}: value, {}: rule, {}: count, {}: thread(s)
    oneThread,
    manyThreads,
    drawVariableIgnored,      // {}: variable, {}: value, {}: rule
    pipelineVariableIgnored,  // {}: variable, {}: value
    threadsNotStarted,        // {}: the count
    frameThreadNotStarted,
    noDisplay,
    noSwapInterval,
    // The SDL platform.
    callFailed,          // {}: the call, {}: SDL's reason
    displayLost,         // {}: the display's name
    noPixelFormatBits,   // {}: colour bits
    glxSetupRefused,     // {}: request code, {}: minor code, {}: the X server's reason
    // The offscreen platform.
    offscreenFailure,    // {}: the step's reason, one of those below
    eglCallFailed,       // {}: the call, {}: EGL's error name
    unknownEglError,
    badFrameBufferSize,  // {}: width, {}: height
    frameBufferIncomplete,  // {}: the status, four hex digits
    noPixelMemory,       // {}: kilobytes
    pixelsNotRead,
    noEglConfig,         // {}: channel bits, {}: depth bits
    noFrameBufferToRead,
    // The tools (rtshot, rtbench). Their refusals of a value are badOptionValue's.
    toolFailure,         // {}: the tool, {}: what went wrong
    fileFault,           // {}: the file, {}: what is wrong with it
    noOffscreenContext,
    noPngWriterMemory,
    noPngReaderMemory,
    fileNotOpened,       // {}: the file
    toolUnknownOption,   // {}: the option, quoted, {}: the tool
    toolMissingValue,    // {}: the option
    sceneRule,
    tickRule,
    gridRule,
    lightsRule,
    windowRule,          // {}: the largest side
    unknownOverlay,      // {}: the overlay, quoted
    benchGridRule,
    threadsOrAllRule,    // {}: the thread count's rule
    sceneRequired,
    emptyFileName,       // {}: the option
    sameFileTwice,       // {}: option, {}: option, {}: the file, quoted
    sameFileTwoNames,    // {}: option, {}: its file, {}: option, {}: its file, each quoted
    cannotBeWritten,     // {}: the file, quoted, {}: why, the system's reason or one below
    noFifoReader,
    changedWhileOpened,
    isASocket,
    isABlockDevice,
    notARegularOutput,
    permissionsNotKept,  // {}: the file, quoted, {}: the system's reason
    writingFailed,       // {}: the file, quoted, or standardOutput, {}: the system's reason
    standardOutput,
    outputNeedsName,
    noMemoryForFrames,
    shotThreadsNotStarted,
    benchThreadsNotStarted,  // {}: the count
    noPictureMemory,
    noMeasurementMemory,
    // rtbench's progress lines.
    benchProgress,       // {}: frames done of all, {}: the time left, {}: first, {}: last,
                         // {}: all configurations, {}: the group's name
    configurationDone,   // {}: configurations done of all, {}: the configuration, {}: frames,
                         // {}: oneFrame or manyFrames, {}: allDoneIn or soFarAndLeft
    oneFrame,
    manyFrames,
    allDoneIn,           // {}: the time taken
    soFarAndLeft,        // {}: the time taken, {}: the time left
    partOfWhole,         // {}: the part, {}: the whole
    unknownDuration,
    durationSeconds,     // {}: seconds
    durationMinutes,     // {}: minutes, {}: seconds, two digits
    durationHours,       // {}: hours, {}: minutes, two digits
};
constexpr int messageRowCount = static_cast<int>(Message::durationHours) + 1;

// The text of a message.
const char* messageText(Message message);

// The text of a message with each {} in it replaced by the next of values.
std::string messageWith(Message message, std::initializer_list<std::string> values);

// The same into out, size bytes, cut short where it does not fit and always ended by a zero.
// Allocates nothing, so that the frame's title costs no memory.
void messageInto(char* out, size_t size, Message message,
                 std::initializer_list<const char*> values);
