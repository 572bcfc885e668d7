// The step of openLink (link/serial.h) that the tests reach directly: opening
// a device named outright, such as a pseudo-terminal, with no settings line
// or port number before it. Implemented in serial.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "link/serial.h"

// Opens `device` (see openSerialDevice in link/serial_system.h) and fills
// `link` with its handle and speed. 0 with `link` open, or non-zero with
// nothing held and `link` as it was, and the reason in `why` when given (one
// line, for the user). Speed 0 is refused here for every system: to a serial
// driver it means "hang up".
//
// The system's open runs on a helper thread of its own, because some
// devices block in it for seconds or for good (a Bluetooth port whose
// partner is away, a hung driver). This call waits for it and for the link's
// wake-up: once that is raised it gives the open up at once (non-zero, why
// "... the program is ending"), and a device that opens after that is closed
// again by the helper.
int openLinkDevice(const std::string& device, std::uint32_t speed, SerialLink& link, std::string* why = nullptr);
