// Which device is port n on Linux (port_numbers_posix.cpp): the comN link
// the user made, else the n-th serial device counted in /dev. The serial
// link opens port n by this rule, and the port list shows each number by
// it; the tests look for the devices under roots of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where serial devices are looked for: the device directory, and the tty
// class directory that tells which ttyS devices are real UARTs.
struct DeviceRoots {
    std::string devices = "/dev";
    std::string ttyClass = "/sys/class/tty";
};

// The devices that are counted as ports, in their order: the real UARTs
// ttyS*, then ttyUSB*, then ttyACM*, each family in numeric order, leaving
// out the kernel's console. The first is port 1 unless a comN link takes
// that number.
std::vector<std::string> countedPorts(const DeviceRoots& roots);

// Whether `path`, a device countedPorts gave, is a serial port built into
// the machine (a ttyS UART) rather than a USB one.
bool isBuiltInPort(const std::string& path);

// The "comN" entry for port `portNumber` in `linkFolder` when that name
// exists there, even as a dangling link; "" otherwise.
std::string portLinkPath(std::uint32_t portNumber, const std::string& linkFolder);

// Port `portNumber` (1 = first) with `counted` the devices counted
// (countedPorts): its comN entry in `linkFolder` when there is one,
// otherwise the N-th of `counted`. "" when there is neither.
std::string portDevice(std::uint32_t portNumber, const std::string& linkFolder,
                       const std::vector<std::string>& counted);

// serialDevicePath (link/serial_system.h) with the devices looked for under
// `roots`.
std::string serialDevicePath(std::uint32_t portNumber, const std::string& linkFolder, const DeviceRoots& roots);
