// The port listing of --list-ports on Linux: which number is which device,
// with what the system knows about each, read from sysfs and /dev without
// opening a port.
#pragma once

#include <string>
#include <vector>

#include "link/serial_posix.h"

// One line per port number that names something, in numeric order, as the
// program would open it: "COMn", the device or the comN link in
// `linkFolder` (with what it points at, or that it dangles), the USB
// manufacturer, product, vendor:product ids and serial number where there
// are any, and the device's /dev/serial/by-id name. Then a line for each
// counted device that a comN link keeps from its number. Every text from
// the system is shown as printable UTF-8.
std::vector<std::string> portListing(const DeviceRoots& roots, const std::string& linkFolder);

// What the entry at `path` is, as a line of the listing shows it after the
// number: "/dev/ttyACM0  Arduino Uno (2341:0043)  /dev/serial/by-id/…", or
// for a link "…/com1 -> target  /dev/ttyACM0  …", or that it dangles.
std::string portDescription(const DeviceRoots& roots, const std::string& path);

// portDescription for a comN entry the user made in the link folder; an
// entry that can never open as a port (a folder, a named pipe, a regular
// file, a socket, a block device, a link loop or a link to nothing) says so
// instead. An entry of the device folder itself is taken as the device it is.
std::string comEntryDescription(const DeviceRoots& roots, const std::string& path);

// The device's name under /dev/serial/by-id, which stays the same whatever
// number the system gives it; "" when it has none (a device not on USB).
std::string stableName(const DeviceRoots& roots, const std::string& device);

// A board that keeps its number once a comN link to its stable name is made.
struct BoardPin {
    std::uint32_t number;
    std::string stableName;
};

// Each counted device with a stable name that no comN entry in `linkFolder`
// leads to yet, with the number it would keep: the one it has now, or, when
// a comN entry took that, the first number that names nothing.
std::vector<BoardPin> boardsToPin(const DeviceRoots& roots, const std::string& linkFolder);
