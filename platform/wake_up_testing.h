// What the tests look at and tidy up of a wake-up (platform/wake_up.h); the
// program itself only raises one and watches it through a device wait, and
// keeps its one wake-up until it ends. Implemented beside the rest, one file
// per system.
#pragma once

#include "platform/wake_up.h"

// Whether `w` has been raised.
bool wakeUpRaised(const WakeUp& w);

// Gives the handle back; `w` is then without one.
void releaseWakeUp(WakeUp& w);
