// What --list-ports says that differs between the systems, one file per
// system: port_outlook_posix.cpp on Linux, port_outlook_win32.cpp on
// Windows. CMake picks the file. Both word the one list of the ports that an
// answer takes (listPorts, link/port_list.h), so that every line of it
// speaks of the same moment; neither opens a port.
//
// - portTarget: what the port the settings line names is.
// - pinningAdvice: how to keep each board at the number it has now.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings_place.h"
#include "link/port_list.h"

// What port `portNumber` of `ports` is with the settings at `place`: the
// device it would open and what it is, or why nothing would open.
std::string portTarget(const SettingsPlace& place, const std::vector<ListedPort>& ports, std::uint32_t portNumber);

// Lines that tell how to keep each board of `ports` at the number it has
// now; none where the system keeps numbers itself.
std::vector<std::string> pinningAdvice(const SettingsPlace& place, const std::vector<ListedPort>& ports);
