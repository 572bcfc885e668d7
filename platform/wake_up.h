// A wake-up: a latch that any thread raises and that a wait on a device of
// the system's own watches beside that device (the serial port's write waits
// on both, the display thread's wait on Linux on the X connection and its
// own). One file per system implements it (wake_up_posix.cpp: an eventfd,
// readable once raised; wake_up_win32.cpp: a manual-reset event). Once raised
// it stays raised until its owner lowers it.
//
//   makeWakeUp     a new one, not raised; without a handle on failure
//   raiseWakeUp    raises it
//   lowerWakeUp    lowers it again, for the next raise
//   wakeUpRaised   whether it is raised
//   waitForWakeUp  waits until one of two is raised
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

// Raises `w` until it is lowered. Safe from any thread, and on Linux from a
// signal handler; does nothing without a handle.
void raiseWakeUp(const WakeUp& w);

// Whether `w` has been raised.
bool wakeUpRaised(const WakeUp& w);

// Waits until `a` or `b` has been raised, without a bound; one without a
// handle is never raised, so at least one of them must have one.
void waitForWakeUp(const WakeUp& a, const WakeUp& b);

// Lowers `w`: a wait beside it waits again until the next raise. A raise
// that comes while it is being lowered is either lowered with it or seen by
// the next wait, never lost, so the owner looks at what it was woken for only
// after lowering. Does nothing without a handle.
void lowerWakeUp(const WakeUp& w);

// Gives the handle back; `w` is then without one.
void releaseWakeUp(WakeUp& w);
