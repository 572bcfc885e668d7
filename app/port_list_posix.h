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

// `text` for a terminal: invalid UTF-8 as U+FFFD, and control characters
// (C0, DEL, C1) as "?", so that no name can send the terminal commands.
std::string printable(const std::string& text);
