// Linux details of the serial link (serial_posix.cpp) that its tests and the
// port list (port_list_posix.cpp) reach: which device is port n, looked for
// under other roots than the system's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/port_list.h"
#include "link/serial_system.h"

// Where serial devices are looked for: the device directory, and the tty
// class directory that tells which ttyS devices are real UARTs.
struct DeviceRoots {
    std::string devices = "/dev";
    std::string ttyClass = "/sys/class/tty";
};

// The name of the entry in the link folder that is port `portNumber`:
// "com3" for port 3, no leading zeros.
std::string portLinkName(std::uint32_t portNumber);

// The devices that are counted as ports, in their order: the real UARTs
// ttyS*, then ttyUSB*, then ttyACM*, each family in numeric order, leaving
// out the kernel's console. The first is port 1 unless a comN link takes
// that number.
std::vector<std::string> countedPorts(const DeviceRoots& roots);

// The "comN" entry for port `portNumber` in `linkFolder` when that name
// exists there, even as a dangling link; "" otherwise.
std::string portLinkPath(std::uint32_t portNumber, const std::string& linkFolder);

// serialDevicePath (link/serial_system.h) with the devices looked for under
// `roots`: "comN" in `linkFolder` when that name exists there, even as a
// dangling link, otherwise the N-th of countedPorts(roots). "" when there is
// no such device.
std::string serialDevicePath(std::uint32_t portNumber, const std::string& linkFolder, const DeviceRoots& roots);

// listPorts (link/port_list.h) with the devices looked for under `roots`.
std::vector<ListedPort> listPorts(const DeviceRoots& roots, const std::string& linkFolder);
