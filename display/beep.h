// The beep the surface sounds for a BEL byte: one 1000 Hz tone of 250 ms.
// One file per system makes the sound (beep_sdl.cpp on Linux, beep_win32.cpp
// on Windows); the window of that system starts it for the display thread
// (startBeep, display/window_system.h).
//
//   makeBeeper          ready to sound; the sound device is opened only when needed
//   startTone           one tone, at once; silence without a sound device
//   beeperDeadline      when keepBeeperSchedule is next due, if ever
//   keepBeeperSchedule  what has fallen due (closing a device that has played)
//   releaseBeeper       closes everything makeBeeper and startTone opened
//
// Threads: all on the display thread, between the window system's start and
// its stop (on SDL the audio is a part of the window system's library).
#pragma once

#include <chrono>
#include <optional>

constexpr int beepHz = 1000;
constexpr int beepMs = 250;

struct Beeper;  // each system's own

Beeper* makeBeeper();

// Starts one tone and returns at once. At most one further tone waits behind
// the one playing: a burst of BEL bytes must not turn into minutes of sound,
// so a request beyond that is dropped.
void startTone(Beeper& beeper);

// When the beeper needs the display thread back (to close a sound device
// that costs CPU while it is open); nothing when it has nothing due.
std::optional<std::chrono::steady_clock::time_point> beeperDeadline(const Beeper& beeper);

// Does what has fallen due by now, if anything. Called after every wait.
void keepBeeperSchedule(Beeper& beeper);

// Waits for a tone that is playing, drops any that only wait, and frees the
// beeper. Safe with nullptr.
void releaseBeeper(Beeper* beeper);
