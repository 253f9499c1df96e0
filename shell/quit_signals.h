// quit_signals.h -- SIGINT, SIGTERM and SIGHUP as a request to quit the program, honoured in
// every state: in the main loop, while the help picture loads, and while a message box is open
#pragma once

// Blocks the signals in the calling thread, and so in every thread made after it, and starts
// the thread that waits for them. Signals ignored at the start (nohup) stay ignored. Call at
// the very start of main, before SDL or the OpenGL driver start threads of their own.
//
// On a signal the thread records it, ends every open message box (SDL shows each from a child
// process, which is ended; the program itself starts no other child) and lets the main
// thread end the program as on a close request: the window torn down, the display mode
// restored, exit status 0. Should the main thread not take notice within a second (or not end
// within a few more once it has), the thread ends the process itself, by the signal.
void startQuitSignalWatch();

// True once a signal asked to quit. For the main thread: a box is then not shown any more,
// and a long wait (a picture being read, a display mode being checked) gives up.
bool quitSignalPending();

// True exactly once after a signal asked to quit, for the main loop to take it as a close
// request; the program is then known to be ending.
bool takeQuitSignal();
