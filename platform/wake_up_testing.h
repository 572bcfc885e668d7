// What the tests look at of a wake-up (platform/wake_up.h); the program
// itself only watches one through a device wait. Implemented beside the
// rest, one file per system.
#pragma once

#include "platform/wake_up.h"

// Whether `w` has been raised.
bool wakeUpRaised(const WakeUp& w);
