// Windows details of the serial link (serial_win32.cpp) that its tests reach:
// the queue sizes, and the line settings applied to a DCB.
#pragma once

#include <windows.h>

#include <cstdint>

#include "link/serial_system.h"

// The driver's current queue size when it reports one, else its maximum,
// else 16384 bytes.
DWORD queueSizeFor(DWORD current, DWORD maximum);

// Sets exactly the fields huelink needs: `speed` 8N1, binary, no parity
// check, no CTS/DSR/XON-XOFF flow control, no DSR sensitivity, NULs kept, no
// abort on error, RTS in handshake mode, DTR under manual control. Every
// other field keeps the value the port had, except XON and XOFF characters
// that are equal, which the port would refuse: they become 0x11 and 0x13.
void applyLineSettings(DCB& dcb, std::uint32_t speed);
