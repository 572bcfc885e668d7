// The wake-up as the tests use it. Everything they look at (wakeUpRaised,
// releaseWakeUp) is part of platform/wake_up.h now that the program itself
// checks a wake-up and gives one back (the serial port's open waits on one
// of its own); this header stays for the tests' includes.
#pragma once

#include "platform/wake_up.h"
