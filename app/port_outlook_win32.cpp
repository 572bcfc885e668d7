// What --list-ports says on Windows beyond the port lines: whether Windows
// lists the port the settings line names. Windows keeps a board's COM number
// itself (by its USB serial number, or by the USB socket for a board without
// one), so there is nothing to pin.
#include <algorithm>

#include "app/port_listing.h"
#include "app/port_outlook_system.h"

std::string portTarget(const SettingsPlace& /*place*/, const std::vector<ListedPort>& ports, std::uint32_t portNumber) {
    auto port = std::find_if(ports.begin(), ports.end(), [&](const ListedPort& p) { return p.number == portNumber; });
    if (port == ports.end()) return "not present: Windows lists no COM" + std::to_string(portNumber);
    std::string description = portDescription(*port);
    return "present" + (description.empty() ? "" : ": " + description);
}

std::vector<std::string> pinningAdvice(const SettingsPlace& /*place*/, const std::vector<ListedPort>& /*ports*/) {
    return {};
}

// Windows has no group of users that may open the serial ports.
std::vector<std::string> permissionAdvice(const std::vector<ListedPort>& /*ports*/) { return {}; }

// Windows numbers the ports itself: no count puts the machine's own first.
std::vector<ListedPort> portsAtStart(const std::string& /*linkFolder*/) { return {}; }
