// messages.h -- every text the shell shows the user, by name: the message boxes' captions,
// questions and failures, and the help picture's reasons for refusal. The texts are in one
// table, messages.cpp, so that they are read together and a translation changes one file.
#pragma once

#include <initializer_list>
#include <string>

enum class Message {
    // Captions.
    errorCaption,
    oglErrorCaption,
    winErrorCaption,
    questionCaption,
    aboutCaption,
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
};

// The text of a message.
const char* messageText(Message message);

// The text of a message with each {} in it replaced by the next of values.
std::string messageWith(Message message, std::initializer_list<std::string> values);
