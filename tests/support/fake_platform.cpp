// fake_platform.cpp -- the scripted stand-in of the platform layer (see fake_platform.h)
#include "tests/support/fake_platform.h"

#include <algorithm>

// Plays the platform layer from memory: the platform calls record what they were asked in one
// shared object, and a test reads that object afterwards. A test resets it, queues events, answers
// and failures, then runs the code under test. Apart from the hook setter, the platform functions
// first log their name and look for an injected failure, and those that can report one return
// before changing any state. Events leave the script through one routine shared by polling and
// waiting, and time moves only when ticks are read or a sleep is asked for.
FakePlatform fake;

// Assigning a fresh object drops the log, script, failures, answers and hooks together, so nothing
// carries over from one test to the next.
void fakeReset()
{
    fake = FakePlatform();
}

// Logs the call and tells whether an injected failure hits this call of it.
static bool logAndCheckFailure(const char* call)
{
    fake.calls.push_back(call);
    // Counted after the push, so the present call is included and numbers start at 1: with
    // occurrence 2 the first call passes and the second fails. Occurrence 0 matches every call.
    int number = fakeCallCount(call);
    for (const FakePlatform::Failure& failure : fake.failures) {
        if (failure.call == call && (failure.occurrence == 0 || failure.occurrence == number))
            return true;
    }
    return false;
}

// The false marks a real event rather than an empty queue; the last field, 0 here, carries the
// exit code in quit events.
static void appendEvent(PlatformEventKind kind, int key = 0, int width = 0, int height = 0)
{
    FakeScriptEntry entry{false, PlatformEvent{kind, key, width, height, 0}};
    fake.script.push_back(entry);
}

void fakeScriptKeyDown(int key) { appendEvent(eventKeyDown, key); }
void fakeScriptKeyUp(int key) { appendEvent(eventKeyUp, key); }
void fakeScriptSystemKey(int key) { appendEvent(eventSystemKey, key); }
void fakeScriptSize(int width, int height) { appendEvent(eventSize, 0, width, height); }
void fakeScriptMinimise() { appendEvent(eventMinimised); }
void fakeScriptRestore() { appendEvent(eventRestored); }
void fakeScriptClose() { appendEvent(eventClose); }
void fakeScriptOther() { appendEvent(eventOther); }

// Makes two script entries, so the code under test needs two polls to take the whole press.
void fakeScriptKeyPress(int key)
{
    fakeScriptKeyDown(key);
    fakeScriptKeyUp(key);
}

// Each pass is one entry that makes one poll or wait return false; the event stored in it is never
// handed out.
void fakeScriptEmptyQueue(int passes)
{
    for (int i = 0; i < passes; i++)
        fake.script.push_back(FakeScriptEntry{true, PlatformEvent{eventOther, 0, 0, 0, 0}});
}

// Occurrences count from the last reset, not from this call, so calls already logged use up
// numbers.
void fakeFail(const char* call, int occurrence)
{
    fake.failures.push_back(FakePlatform::Failure{call, occurrence});
}

int fakeCallIndex(const std::string& call, int start)
{
    // A negative start is raised to 0, as it would otherwise become a huge unsigned index. With
    // the log A, B, A, a search for A from 1 gives 2.
    for (size_t i = std::max(start, 0); i < fake.calls.size(); i++) {
        if (fake.calls[i] == call)
            return static_cast<int>(i);
    }
    return -1;
}

int fakeCallCount(const std::string& call)
{
    return static_cast<int>(std::count(fake.calls.begin(), fake.calls.end(), call));
}

// Kept, not logged: what the shell hands over is looked at by the tests that ask.
void platformSetHooks(const PlatformHooks& hooks)
{
    fake.hooks = hooks;
}

bool platformHasDisplay()
{
    // The logging call stands first so that the short circuit cannot skip it when there is no
    // display.
    return !logAndCheckFailure("platformHasDisplay") && fake.hasDisplay;
}

bool platformRegisterClass()
{
    if (logAndCheckFailure("platformRegisterClass"))
        return false;
    fake.classRegistered = true;
    return true;
}

bool platformUnregisterClass()
{
    if (logAndCheckFailure("platformUnregisterClass"))
        return false;
    fake.classRegistered = false;
    return true;
}

bool platformChangeDisplayMode(int, int, int)
{
    if (logAndCheckFailure("platformChangeDisplayMode"))
        return false;
    fake.displayModeChanged = true;
    return true;
}

bool platformDesktopSize(int& width, int& height)
{
    if (logAndCheckFailure("platformDesktopSize"))
        return false;
    // Reached only on success; after an injected failure the caller's width and height keep their
    // old values.
    width = fake.desktopWidth;
    height = fake.desktopHeight;
    return true;
}

void platformRestoreDisplayMode()
{
    logAndCheckFailure("platformRestoreDisplayMode");
    // Cleared even when a failure is injected, since this function has no result to report it
    // with.
    fake.displayModeChanged = false;
}

void platformShowCursor(bool visible)
{
    logAndCheckFailure("platformShowCursor");
    // A running balance, not a flag: two hides and one show leave it one higher than before.
    fake.cursorHidden += visible ? -1 : 1;
}

bool platformCreateWindow(const char* caption, int width, int height, int fullscreenMode)
{
    if (logAndCheckFailure("platformCreateWindow"))
        return false;
    fake.windowExists = true;
    // A new window starts hidden, so a test can tell whether the separate show call was made.
    fake.windowShown = false;
    fake.windowCaption = caption;
    fake.windowClientWidth = width;
    fake.windowClientHeight = height;
    fake.windowMode = fullscreenMode;
    return true;
}

bool platformDestroyWindow()
{
    if (logAndCheckFailure("platformDestroyWindow"))
        return false;
    fake.windowExists = false;
    fake.windowShown = false;
    return true;
}

bool platformGetDeviceContext()
{
    if (logAndCheckFailure("platformGetDeviceContext"))
        return false;
    fake.deviceContextHeld = true;
    return true;
}

bool platformReleaseDeviceContext()
{
    if (logAndCheckFailure("platformReleaseDeviceContext"))
        return false;
    fake.deviceContextHeld = false;
    return true;
}

bool platformChoosePixelFormat(int colourBits, int depthBits)
{
    if (logAndCheckFailure("platformChoosePixelFormat"))
        return false;
    fake.pixelFormatChosen = true;
    fake.requestedColourBits = colourBits;
    fake.requestedDepthBits = depthBits;
    return true;
}

bool platformSetPixelFormat()
{
    if (logAndCheckFailure("platformSetPixelFormat"))
        return false;
    fake.pixelFormatSet = true;
    return true;
}

bool platformCreateContext()
{
    if (logAndCheckFailure("platformCreateContext"))
        return false;
    fake.contextExists = true;
    return true;
}

bool platformMakeCurrent()
{
    if (logAndCheckFailure("platformMakeCurrent"))
        return false;
    fake.contextCurrent = true;
    return true;
}

bool platformReleaseCurrent()
{
    if (logAndCheckFailure("platformReleaseCurrent"))
        return false;
    fake.contextCurrent = false;
    return true;
}

bool platformDeleteContext()
{
    if (logAndCheckFailure("platformDeleteContext"))
        return false;
    fake.contextExists = false;
    // Deleting the context also ends its being current, even without a release beforehand.
    fake.contextCurrent = false;
    return true;
}

void platformShowWindow()
{
    logAndCheckFailure("platformShowWindow");
    // Showing has no effect while no window exists.
    fake.windowShown = fake.windowExists;
}

bool platformFullscreenHonoured(int, int)
{
    return !logAndCheckFailure("platformFullscreenHonoured") && fake.fullscreenHonoured;
}

void platformSwapBuffers()
{
    logAndCheckFailure("platformSwapBuffers");
    fake.swapCount++;
    // Keeps the scripted time of each swap, from which a test can work out frame pacing.
    fake.swapTicks.push_back(fake.ticks);
}

bool platformSetSwapInterval(int interval)
{
    if (logAndCheckFailure("platformSetSwapInterval"))
        return false;
    fake.swapInterval = interval;
    return true;
}

void platformSetTitle(const char* title)
{
    logAndCheckFailure("platformSetTitle");
    fake.titles.push_back(title);
    fake.windowCaption = title;
}

uint32_t platformTicks()
{
    logAndCheckFailure("platformTicks");
    uint32_t now = fake.ticks;
    // The step is added after the reading: with ticks at 100 and a step of 5, successive calls
    // give 100, then 105.
    fake.ticks += fake.tickStep;
    return now;
}

// Sleeping passes the scripted time on by what was asked, and nothing else.
void platformSleep(uint32_t milliseconds)
{
    logAndCheckFailure("platformSleep");
    fake.sleeps.push_back(milliseconds);
    fake.ticks += milliseconds;
}

// Like the system's queue: a posted quit comes once the events queued before it are taken.
static bool takeScriptedEvent(PlatformEvent& event)
{
    // An empty-queue entry at the front counts as drained, so a posted quit comes before it and
    // the entry stays for the next call.
    bool queueDrained = fake.script.empty() || fake.script.front().emptyQueue;
    if (fake.quitPosted && queueDrained) {
        fake.quitPosted = false;
        event = PlatformEvent{eventQuit, 0, 0, 0, fake.quitCode};
        return true;
    }
    // A script that has run out yields a quit on every call, so a message loop that stops on quit
    // cannot spin for ever.
    if (fake.script.empty()) {
        event = PlatformEvent{eventQuit, 0, 0, 0, fakeScriptEndCode};
        return true;
    }
    FakeScriptEntry entry = fake.script.front();
    fake.script.pop_front();
    // The entry is already removed, so it is used once; the caller's event is left untouched.
    if (entry.emptyQueue)
        return false;
    event = entry.event;
    return true;
}

bool platformPollEvent(PlatformEvent& event)
{
    logAndCheckFailure("platformPollEvent");
    fake.pollCount++;
    return takeScriptedEvent(event);
}

bool platformWaitEvent(PlatformEvent& event, int timeoutMs)
{
    logAndCheckFailure("platformWaitEvent");
    // The timeout is only recorded: nothing blocks and the scripted time does not advance.
    fake.waitTimeouts.push_back(timeoutMs);
    return takeScriptedEvent(event);
}

void platformPostQuit(int code)
{
    logAndCheckFailure("platformPostQuit");
    // Posting again before the quit is taken replaces the code, and still only one quit is
    // delivered.
    fake.quitPosted = true;
    fake.quitCode = code;
}

MessageBoxAnswer platformMessageBox(const char* text, const char* caption, MessageBoxIcon icon,
                                    bool yesNo, bool ownedByWindow)
{
    bool failed = logAndCheckFailure("platformMessageBox");
    fake.boxes.push_back(FakeMessageBox{text, caption, icon, yesNo, ownedByWindow});
    // The box is recorded even when it fails, but no queued answer is used up, so that answer goes
    // to the next box that succeeds.
    if (failed)
        return answerFailed;
    if (!fake.answers.empty()) {
        MessageBoxAnswer answer = fake.answers.front();
        fake.answers.pop_front();
        return answer;
    }
    return yesNo ? answerYes : answerOk;
}
