// The serial link to the board. serial.cpp implements these operations for
// every system on the per-system functions of link/serial_system.h;
// everything about the port description is platform-free
// (link/port_spec.h).
//
// Principles: the link is write-only; every call reports failure only by its
// status and never shows anything; no call blocks for long: a board that stops
// reading or vanishes costs at most a bounded wait per message, and none at
// all once the link's wake-up has been raised; an open that blocks in the
// system gives way to the wake-up too.
//
// Whole messages or none: a message that has started is finished before
// anything else goes out. The board reads digits up to a line feed, so a
// text cut short and ended anyway would set a wrong colour ("146,0,15"), and
// a fragment followed by the next message would read as one number ("1" then
// "63,64,253" as "163,64,253"). What a write leaves over is kept and goes out
// first; while it cannot go, no new message starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/wake_up.h"

// The open device, as its system holds it (link/serial_system.h).
struct SerialDevice;

struct SerialLink {
    SerialDevice* device = nullptr;  // nullptr when closed
    std::uint32_t speed = 0;         // bits per second, for bounding writes
    // The rest of a started message that the port has not taken yet, line
    // feed included; "" between whole messages.
    std::string kept;
    // Raised when the program is to end: a write that waits for the port then
    // gives way at once. Set by the owner; opening and closing leave it alone.
    WakeUp wakeUp;
    bool isOpen() const { return device != nullptr; }
};

// Interprets `portSpec`, finds its port (on Linux, a "comN" entry in
// `linkFolder` names port N's device), opens and configures it (8N1, binary,
// no flow control holding transmission back, DTR raised). 0 with `link` open,
// or non-zero with nothing held and, when `why` is given, one line there for
// the user saying why: the line rejected (and which part of it), no such
// device, permission denied, held by another program, settings refused, or
// the program ending while the open still waited (see openLinkDevice in
// link/serial_testing.h).
int openLink(const std::string& portSpec, const std::string& linkFolder, SerialLink& link, std::string* why = nullptr);

// Why no port is ever opened at `speed` bits per second; "" for a speed that
// is passed on to the driver. Speed 0 is refused: to a serial port it means
// hang up.
std::string refusedSpeed(std::uint32_t speed);

// Sends what is kept of the last message first, then the colour text, then
// the single byte 0x0A; the kept bytes and the text share the text's bound,
// the line feed has its own, and every wait is cut short when the link's
// wake-up is raised. A text goes out only once nothing is kept before it, and
// its line feed only once the whole text has gone; what the port does not
// take is kept for later. Failures are otherwise ignored.
void sendColourMessage(SerialLink& link, std::string_view colourText);

// Offers what is kept to the port without waiting, so that a message cut
// short goes out as soon as the board reads again rather than at the next
// pick. Costs nothing when nothing is kept.
void sendKeptBytes(SerialLink& link);

// For an end that runs no close: clears the exclusive-use mark of every
// device the link holds or is opening (Linux's TIOCEXCL, which would
// otherwise outlive the program for as long as another program keeps the
// device open, and refuse every user but root), and nothing else: the exit
// that follows closes the devices. Safe from any thread while the program
// thread uses the link, as from an abrupt end on the display thread when the
// display has gone. Implemented by each system's own file, which alone
// knows the mark; Windows keeps none beyond a handle, so there it does
// nothing.
void releasePortsInHaste();

// Releases the port; no line changes. Output still queued gets a short time
// to go out; what is stuck then is discarded, so that closing never waits on
// a board that takes nothing, and so is what is kept of a message (the
// board, reset by DTR at the next open, starts clean). Safe when closed.
void closeLink(SerialLink& link);
