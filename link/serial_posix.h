// Linux details of the serial link (serial_posix.cpp) that its tests reach:
// which device is port n, and opening a device by its path.
#pragma once

#include <cstdint>
#include <string>

#include "link/serial.h"

// Where serial devices are looked for: the device directory, and the tty
// class directory that tells which ttyS devices are real UARTs.
struct DeviceRoots {
    std::string devices = "/dev";
    std::string ttyClass = "/sys/class/tty";
};

// The device of port `portNumber` (1 = first): "comN" in `executableDir` when
// that name exists there (a link the user made, normally), otherwise the
// N-th of the real UARTs ttyS*, then ttyUSB*, then ttyACM*, each family in
// numeric order, leaving out the kernel's console. "" when there is no such
// device.
std::string serialDevicePath(std::uint32_t portNumber, const std::string& executableDir, const DeviceRoots& roots = {});

// Opens `devicePath` for exclusive use and sets it to `speed` 8N1, binary,
// no flow control, DTR and RTS raised. 0 with `link` open, or non-zero with
// nothing held.
int openLinkDevice(const std::string& devicePath, std::uint32_t speed, SerialLink& link);
