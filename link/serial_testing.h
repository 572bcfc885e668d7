// The step of openLink (link/serial.h) that the tests reach directly: opening
// a device named outright, such as a pseudo-terminal, with no settings line
// or port number before it. Implemented in serial.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "link/serial.h"

// Opens `device` (see openSerialDevice in link/serial_system.h) and fills
// `link` with its handle and speed. 0 with `link` open, or non-zero with
// nothing held and `link` as it was.
int openLinkDevice(const std::string& device, std::uint32_t speed, SerialLink& link);
