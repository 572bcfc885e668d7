// The serial link as each system provides it. link/serial.cpp builds the
// link's three operations (link/serial.h) on the functions below; one file
// per system implements them: serial_posix.cpp on Linux (termios), and
// serial_win32.cpp on Windows (the Win32 communications functions). CMake
// picks the file.
//
// A device is named by UTF-8 text and held by a handle, a file descriptor
// or a HANDLE, -1 when there is none. No function here shows anything or
// waits without a bound.
//
// Shared (serial.cpp):
//   writeBound          how long a write of so many bytes may take
//   timeLeft            milliseconds to a deadline, 0 once passed
//   openLinkDevice      opens a device into a link; non-zero on failure
// Per system:
//   serialDevicePath    the device of port N; "" when there is none
//   openSerialDevice    opens and sets up a device; -1 on failure
//   writeSerialDevice   a bounded write that gives way to a wake-up
//   queuedSerialOutput  bytes still to go out; 0 when unknown
//   discardSerialOutput drops what has not gone out
//   closeSerialDevice   releases the device
//
// Threads: the program thread alone, except that the wake-up a write gives
// way to may be raised from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/serial.h"

using SerialClock = std::chrono::steady_clock;

// ---- shared by both systems (serial.cpp) ----------------------------------

// How long writing `bytes` at `speed` bits per second may take: three times
// their time on the wire, never less than a second, no upper limit.
std::chrono::milliseconds writeBound(std::size_t bytes, std::uint32_t speed);

// The time from now to `deadline`, rounded up to whole milliseconds; 0 once
// it has passed.
std::chrono::milliseconds timeLeft(SerialClock::time_point deadline);

// ---- one implementation per system ----------------------------------------

// The device that is port `portNumber` (1 = first). On Linux: a "comN" entry
// in `linkFolder` when there is one (a link the user made, normally),
// otherwise the N-th real UART ttyS*, then ttyUSB*, then ttyACM*, leaving out
// the kernel's console. On Windows: "\\.\COMn", the form that reaches every
// port number; `linkFolder` plays no part. "" when there is no such device.
std::string serialDevicePath(std::uint32_t portNumber, const std::string& linkFolder);

// Opens `device` for exclusive use and sets it to `speed` 8N1, binary, no
// flow control holding transmission back, DTR raised. The handle, or -1 with
// nothing held: no such device, another program holds it, or the driver
// refuses the settings.
std::intptr_t openSerialDevice(const std::string& device, std::uint32_t speed);

// Writes `bytes` to the open device `handle`, giving up at `deadline`, or as
// soon as `giveWay` is raised, whichever comes first: what the port has not
// taken by then is dropped. Errors (a board unplugged) end the write quietly.
void writeSerialDevice(std::intptr_t handle, std::string_view bytes, SerialClock::time_point deadline,
                       const WakeUp& giveWay);

// How many bytes the open device `handle` still holds for sending; 0 when
// the driver cannot say.
std::size_t queuedSerialOutput(std::intptr_t handle);

// Throws away what the open device `handle` still holds for sending, and any
// write of ours that is still pending, so that its close need not wait.
void discardSerialOutput(std::intptr_t handle);

// Releases the open device `handle`; no line changes.
void closeSerialDevice(std::intptr_t handle);
