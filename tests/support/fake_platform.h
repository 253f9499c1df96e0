// fake_platform.h -- a scripted stand-in of the platform layer for tests: events, clock,
// message-box answers, failures on request, and a log of every platform call in order
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "shell/platform.h"

// One message box as the shell asked for it.
struct FakeMessageBox {
    std::string text;
    std::string caption;
    MessageBoxIcon icon;
    bool yesNo;
    bool ownedByWindow;
};

// One entry of the event script: an event, or a poll that finds the queue empty (a wait
// that times out). Polls and waits take the entries alike.
struct FakeScriptEntry {
    bool emptyQueue;
    PlatformEvent event;
};

// Exit code of the quit event the stand-in returns once its script is used up, so that a
// main loop under test always ends.
constexpr int fakeScriptEndCode = 77;

// The stand-in's whole state. fakeReset() puts it back to a working desktop with no window.
struct FakePlatform {
    // What the scripted system does.
    bool hasDisplay = true;
    bool fullscreenHonoured = true;              // answer of platformFullscreenHonoured
    int desktopWidth = 1920;                     // what platformDesktopSize reads
    int desktopHeight = 1080;
    std::deque<FakeScriptEntry> script;          // consumed by platformPollEvent and ...WaitEvent
    std::deque<MessageBoxAnswer> answers;        // for message boxes; empty: Ok or Yes
    uint32_t ticks = 0;                          // what platformTicks returns ...
    uint32_t tickStep = 0;                       // ... advanced by this after each call,
                                                 // and by what platformSleep is asked

    // What the shell did.
    PlatformHooks hooks = {};                    // as last given to platformSetHooks
    std::vector<std::string> calls;              // every platform call's name, in order
    std::vector<FakeMessageBox> boxes;
    std::vector<std::string> titles;             // every platformSetTitle text
    int swapCount = 0;
    std::vector<uint32_t> swapTicks;             // the clock at each swap
    std::vector<uint32_t> sleeps;                // every platformSleep, in milliseconds
    int pollCount = 0;
    std::vector<int> waitTimeouts;               // every platformWaitEvent's timeout, in ms

    // The simulated system's own state, to check what a tear-down left behind.
    bool classRegistered = false;
    bool displayModeChanged = false;
    int cursorHidden = 0;                        // hides minus shows
    bool windowExists = false;
    bool windowShown = false;
    bool deviceContextHeld = false;
    bool pixelFormatChosen = false;
    bool pixelFormatSet = false;
    bool contextExists = false;
    bool contextCurrent = false;
    bool quitPosted = false;
    int quitCode = 0;
    std::string windowCaption;                   // caption or last title of the window
    int windowClientWidth = 0;
    int windowClientHeight = 0;
    int windowMode = 0;                          // fullscreenMode given at creation
    int requestedColourBits = 0;
    int requestedDepthBits = 0;
    int swapInterval = 0;                        // the last platformSetSwapInterval

    // Failure injection: name of a platform call -> which of its calls fail.
    struct Failure {
        std::string call;
        int occurrence;  // 1-based call number that fails, or 0 for every call
    };
    std::vector<Failure> failures;
};

extern FakePlatform fake;

// Back to the defaults: a display, no window, empty script and logs, clock at 0.
void fakeReset();

// Script helpers: append to the event script.
void fakeScriptKeyDown(int key);
void fakeScriptKeyUp(int key);
void fakeScriptKeyPress(int key);  // key down, then key up
void fakeScriptSystemKey(int key);
void fakeScriptSize(int width, int height);
void fakeScriptMinimise();
void fakeScriptRestore();
void fakeScriptClose();
void fakeScriptOther();
void fakeScriptEmptyQueue(int passes = 1);  // that many polls find the queue empty

// Makes the named platform call (e.g. "platformCreateContext") fail: its occurrence-th call
// since fakeReset, counting from 1, or every call when occurrence is 0. A failed call is
// logged and changes nothing of the simulated state. Failing platformMessageBox means no
// box could be shown (answerFailed); failing platformFullscreenHonoured means the display
// did not follow the mode.
void fakeFail(const char* call, int occurrence = 0);

// Position of the first logged call with this name at or after start, or -1.
int fakeCallIndex(const std::string& call, int start = 0);
// How many times the call was logged.
int fakeCallCount(const std::string& call);
