// The serial link to the board. serial.cpp implements these operations for
// every system on the per-system functions of link/serial_system.h;
// everything about the port specification is platform-free
// (link/port_spec.h).
//
// Principles: the link is write-only; every call reports failure only by its
// status and never shows anything; no call blocks for long: a board that stops
// reading or vanishes costs at most a bounded wait per message, and none at
// all once the link's wake-up has been raised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/wake_up.h"

struct SerialLink {
    std::intptr_t handle = -1;  // file descriptor or HANDLE; -1 when closed
    std::uint32_t speed = 0;    // bits per second, for bounding writes
    // Raised when the program is to end: a write that waits for the port then
    // gives way at once. Set by the owner; opening and closing leave it alone.
    WakeUp wakeUp;
    bool isOpen() const { return handle != -1; }
};

// Interprets `portSpec`, finds its port (on Linux, a "comN" entry in
// `linkFolder` names port N's device), opens and configures it (8N1, binary,
// no flow control holding transmission back, DTR raised). 0 with `link` open,
// or non-zero with nothing held.
int openLink(const std::string& portSpec, const std::string& linkFolder, SerialLink& link);

// Writes the colour text, then the single byte 0x0A, each write bounded in
// time and cut short when the link's wake-up is raised. Failures are ignored.
void sendColourMessage(SerialLink& link, std::string_view colourText);

// Releases the port; no line changes. Output still queued gets a short time
// to go out; what is stuck then is discarded, so that closing never waits on
// a board that takes nothing. Safe when closed.
void closeLink(SerialLink& link);
