// Windows details of the serial link (serial_win32.cpp) that its tests reach:
// the device name of port n, the queue sizes, the line settings applied to a
// DCB, the bound on one write, and opening a device by its name.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/serial.h"

// "\\.\COMn": the form that reaches every port number, not only COM1–COM9.
std::wstring serialDeviceName(std::uint32_t portNumber);

// The driver's current queue size when it reports one, else its maximum,
// else 16384 bytes.
DWORD queueSizeFor(DWORD current, DWORD maximum);

// Sets exactly the fields huelink needs: `speed` 8N1, binary, no parity
// check, no CTS/DSR/XON-XOFF flow control, no DSR sensitivity, NULs kept, no
// abort on error, RTS in handshake mode, DTR under manual control. Every
// other field keeps the value the port had, except XON and XOFF characters
// that are equal, which the port would refuse: they become 0x11 and 0x13.
void applyLineSettings(DCB& dcb, std::uint32_t speed);

// How long one write may wait: three times what `bytes` need on the wire at
// `speed` (10 bits a byte), and never less than a second.
std::chrono::milliseconds writeBound(std::size_t bytes, std::uint32_t speed);

// Opens `device` for exclusive use and configures it as above, DTR raised.
// 0 with `link` open, or non-zero with nothing held.
int openLinkDevice(const std::wstring& device, std::uint32_t speed, SerialLink& link);
