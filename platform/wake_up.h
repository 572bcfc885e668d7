// A wake-up: a latch that any thread raises once and that a wait on a device
// of the system's own watches beside that device (the serial port's write
// waits on both). One file per system implements it (wake_up_posix.cpp:
// an eventfd, readable once raised; wake_up_win32.cpp: a manual-reset event).
// Once raised it stays raised.
//
//   makeWakeUp     a new one, not raised; without a handle on failure
//   raiseWakeUp    raises it for good
//   wakeUpRaised   whether it is raised
//   releaseWakeUp  gives the handle back
//
// Threads: raiseWakeUp from any thread (and a signal handler on Linux); the
// others from the thread that owns the wake-up.
#pragma once

#include <cstdint>

struct WakeUp {
    // An eventfd on Linux, an event HANDLE on Windows; -1 when there is none:
    // then nothing is ever raised and a wait beside it waits for its device.
    std::intptr_t handle = -1;
};

// A wake-up that is not raised; one without a handle when the system cannot
// make one.
WakeUp makeWakeUp();

// Raises `w` for good. Safe from any thread, and on Linux from a signal
// handler; does nothing without a handle.
void raiseWakeUp(const WakeUp& w);
