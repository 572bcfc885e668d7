// The system's requests to end the program (SIGINT, SIGTERM and SIGHUP on
// POSIX), turned into a call that the program answers like the close button.
// One file per system implements it (signals_posix.cpp, signals_win32.cpp);
// both functions are called by the program's own thread, the watch started
// at the start of start-up, before the window opens.
#pragma once

#include <functional>

// From now on each request calls `onRequest` on a thread of the watcher's own
// (never in a signal handler); requests that arrive while one is still being
// delivered count once. When no watcher can be started the requests keep
// their former effect. On POSIX, SIGPIPE is ignored from now on, for good.
void startSignalWatch(std::function<void()> onRequest);

// Gives the requests their former effect back and waits until the watcher is
// gone; a request not yet delivered is dropped. Safe when no watch runs.
void stopSignalWatch();
