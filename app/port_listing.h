// The port list as --list-ports shows it on the terminal: one line a port,
// worded from the facts link/port_list.h gathers.
#pragma once

#include <string>
#include <vector>

#include "link/port_list.h"

// One line per port, in the list's order: "COMn", the device or the comN
// link (with what it points at, or that it dangles), the USB maker,
// product, vendor:product ids and serial number where there are any, and
// the device's /dev/serial/by-id name; for a device whose number a comN link
// takes, "-" and which link takes it. Every text from the system is shown as
// printable UTF-8.
std::vector<std::string> portListingLines(const std::vector<ListedPort>& ports);

// `text` for a terminal: invalid UTF-8 as U+FFFD, and control characters
// (C0, DEL, C1) as "?", so that no name can send the terminal commands.
std::string printable(const std::string& text);
