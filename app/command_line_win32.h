// Windows details of the command line (command_line_win32.cpp) that its
// tests reach: how a COM port is shown.
#pragma once

#include <string>

#include "link/port_list.h"

// What --list-ports says of a COM port (from listPorts) after its name: the
// name Device Manager shows, the USB ids and serial number where there are
// any; the kernel's device for a port the device setup does not list. ""
// when nothing is known.
std::string comPortDetails(const ListedPort& port);

// The line --list-ports shows for `port`: "COM5" and its details, printable.
std::string comPortLine(const ListedPort& port);
