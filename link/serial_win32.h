// Windows details of the serial link (serial_win32.cpp) that its tests reach:
// the record of an open port, the queue sizes, the time-outs, the line
// settings applied to a DCB, and the open and close steps over
// communications calls a test can stand in for.
#pragma once

#include <windows.h>

#include <cstdint>

#include "link/serial_system.h"

// An open port: its handle, and whether a write on it was given up on since
// it opened, which the close must then clean up after (purgeIfWriteGivenUp).
// The program thread alone writes and closes (link/serial_system.h).
struct SerialDevice {
    HANDLE port = INVALID_HANDLE_VALUE;
    bool writeGivenUp = false;
};

// The driver's current queue size when it reports one, else its maximum,
// else 16384 bytes.
DWORD queueSizeFor(DWORD current, DWORD maximum);

// Sets exactly the fields huelink needs: `speed` 8N1, binary, no parity
// check, no CTS/DSR/XON-XOFF flow control, no DSR sensitivity, NULs kept, no
// abort on error, RTS raised, DTR under manual control. Every other field
// keeps the value the port had, except XON and XOFF characters that are
// equal, which the port would refuse: they become 0x11 and 0x13.
void applyLineSettings(DCB& dcb, std::uint32_t speed);

// The time-outs every open sets. Microsoft's documentation asks a program to
// set them at each open, because a port otherwise keeps the driver's defaults
// or those of the last program that used it; a write time-out left by a
// terminal program would cut a colour short and still send its line feed.
// Writes never time out, so the program's own write bound governs, as on
// Linux; reads (there are none) would return at once.
COMMTIMEOUTS linkTimeouts();

// The flow-control limits another program left may not fit the receive
// queue just set, and drivers refuse such a DCB (or, on some adapters, hang
// in SetCommState). When XonLim and XoffLim together exceed `receiveQueue`,
// each becomes a quarter of it; limits that fit are kept.
void fitFlowControlLimits(DCB& dcb, DWORD receiveQueue);

// The communications calls that opening and closing make, so that a test can
// put a driver of its own behind them; systemCommCalls are Windows' own.
struct CommCalls {
    WINBOOL(WINAPI* getCommProperties)(HANDLE, LPCOMMPROP);
    WINBOOL(WINAPI* setupComm)(HANDLE, DWORD, DWORD);
    WINBOOL(WINAPI* setCommTimeouts)(HANDLE, LPCOMMTIMEOUTS);
    WINBOOL(WINAPI* getCommState)(HANDLE, LPDCB);
    WINBOOL(WINAPI* setCommState)(HANDLE, LPDCB);
    WINBOOL(WINAPI* purgeComm)(HANDLE, DWORD);
};
extern const CommCalls systemCommCalls;

// Configures the open `port` in this order, stopping at the first step the
// driver refuses: the queue sizes (queueSizeFor), the time-outs
// (linkTimeouts), the line settings (applyLineSettings, then
// fitFlowControlLimits for the receive queue asked for). true when all took.
bool configurePort(HANDLE port, std::uint32_t speed, const CommCalls& calls);

// Records that a write on `device` was given up on (its bound passed, or the
// program's end asked it to give way). Called by the write; a test calls it
// to stand in for one.
void noteWriteGivenUp(SerialDevice& device);

// Before `device` is closed: once a write on it has been given up on, aborts
// what is pending and clears the output (PurgeComm with PURGE_TXABORT |
// PURGE_TXCLEAR), whatever the driver reports as queued: with a write still
// pending a driver may report nothing. Clears the record either way.
void purgeIfWriteGivenUp(SerialDevice& device, const CommCalls& calls);
