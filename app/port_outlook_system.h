// What --list-ports says that differs between the systems, one file per
// system: port_outlook_posix.cpp on Linux, port_outlook_win32.cpp on
// Windows. CMake picks the file. Both word the one list of the ports that an
// answer takes (listPorts, link/port_list.h), so that every line of it
// speaks of the same moment; neither opens a port.
//
// - portTarget: what the port the settings line names is.
// - pinningAdvice: how to keep each board at the number it has now.
// - permissionAdvice: once, why this user may open none of the ports yet.
// - portsAtStart: the ports the program looks at when it starts, to say
//   when the settings name a built-in port while a board is plugged in.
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

// One line when this user may not open the devices of `ports` for want of
// the group that may (dialout, on Debian): how to join it, or, when the user
// has joined it since this session began, to log in again. None otherwise.
std::vector<std::string> permissionAdvice(const std::vector<ListedPort>& ports);

// The ports as listPorts finds them with the comN links in `linkFolder`,
// where the count may put a built-in port before a board (Linux); none
// where the system numbers the ports itself (Windows).
std::vector<ListedPort> portsAtStart(const std::string& linkFolder);
