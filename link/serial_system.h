// The serial link as each system provides it. link/serial.cpp builds the
// link's operations (link/serial.h) on the functions below; on Linux
// port_numbers_posix.cpp (which device is port n) and serial_posix.cpp (the
// device, on termios) implement them, on Windows serial_win32.cpp (port n is
// COMn; the Win32 communications functions). CMake picks the files.
//
// A device is named by UTF-8 text and, once open, held as a SerialDevice:
// a record each system defines for itself (serial_posix.h: the file
// descriptor; serial_win32.h: the HANDLE and what the writes on it left
// behind), which the shared side only passes on. No function here shows
// anything or waits without a bound, except openSerialDevice, which the link
// runs on a helper thread of its own.
//
// Shared (serial.cpp):
//   writeBound          how long a write of so many bytes may take
//   millisecondsLeft    milliseconds to a deadline for a system wait, 0 once passed
// Per system:
//   serialDevicePath    the device of port N; "" when there is none
//   openSerialDevice    opens and sets up a device; none and why on failure
//   permissionAdvice    what a user without permission can do
//   writeSerialDevice   a bounded write that gives way to a wake-up; how much it took,
//                       and whether its error shows the device gone
//   serialDeviceGone    whether the system says the open device has gone, without waiting
//   queuedSerialOutput  bytes still to go out; 0 when unknown
//   discardSerialOutput drops what has not gone out
//   closeSerialDevice   releases the device and its record
//
// Threads: the program thread alone, except that openSerialDevice runs on a
// helper thread of its own (serial.cpp; a device opened there and no longer
// wanted is closed there too), and the wake-up a write gives way to may be
// raised from any thread.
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

// The time from now to `deadline` in whole milliseconds, rounded up, for a
// system wait: 0 once it has passed, and never more than an int holds, which
// both systems' waits take (and which stays short of Windows' INFINITE).
int millisecondsLeft(SerialClock::time_point deadline);

// Why a device did not open, as each system tells it.
enum class OpenFault {
    none,
    noSuchDevice,
    permissionDenied,  // the user may not use the device (Linux)
    heldByAnother,     // another program has it
    settingsRefused,   // the driver refused the line settings or the speed
    interrupted,       // a signal cut the system's open short (EINTR; Linux): worth another try
    other,             // anything else; `detail` gives the system's own words
};

struct OpenFailure {
    OpenFault fault = OpenFault::none;
    std::string detail;
};

// ---- one implementation per system ----------------------------------------

// The device that is port `portNumber` (1 = first). On Linux: a "comN" entry
// in `linkFolder` when there is one (a link the user made, normally),
// otherwise the N-th real UART ttyS*, then ttyUSB*, then ttyACM*, leaving out
// the kernel's console. On Windows: "\\.\COMn", the form that reaches every
// port number; `linkFolder` plays no part. "" when there is no such device.
std::string serialDevicePath(std::uint32_t portNumber, const std::string& linkFolder);

// Opens `device` for exclusive use and sets it to `speed` 8N1, binary, no
// flow control holding transmission back, DTR raised. Its record, or nullptr
// with nothing held and the reason in `failure`: no such device, no permission,
// another program holds it, or the driver refuses the settings. May block
// for as long as the system's own open does; it runs on a helper thread.
SerialDevice* openSerialDevice(const std::string& device, std::uint32_t speed, OpenFailure& failure);

// What the user can do about a device they may not use, said after
// "permission denied"; "" where the system has no such advice.
std::string permissionAdvice();

// Writes `bytes` to the open `device`, giving up at `deadline`, or as
// soon as `giveWay` is raised, whichever comes first; a deadline that has
// passed still takes what the port accepts without waiting. Returns how many
// of the bytes, from the first, the port took; the caller keeps the rest.
// Errors end the write with what was taken; one that shows the device gone
// (unplugged, its handle invalidated) sets `gone` to the system's words for
// it, and any other leaves `gone` as it was.
std::size_t writeSerialDevice(SerialDevice& device, std::string_view bytes, SerialClock::time_point deadline,
                              const WakeUp& giveWay, std::string& gone);

// The system's words for why the open `device` can no longer be used
// (it hung up, its handle was invalidated), or "" while it can. Does not
// wait; the link asks once a pass.
std::string serialDeviceGone(SerialDevice& device);

// How many bytes the open `device` still holds for sending; 0 when the
// driver cannot say.
std::size_t queuedSerialOutput(SerialDevice& device);

// Throws away what the open `device` still holds for sending, and any write
// of ours that is still pending, so that its close need not wait.
void discardSerialOutput(SerialDevice& device);

// Releases the open `device`, and with it the exclusive hold the open took,
// so that the next program (or the next run) can open it; no line changes.
// Frees the record.
void closeSerialDevice(SerialDevice* device);
