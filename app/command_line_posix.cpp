// The command line on Linux: --version, --help, --list-ports.
#include <cstdio>
#include <string_view>

#include "app/command_line.h"
#include "app/port_listing.h"
#include "app/settings_place.h"
#include "app/version.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view usageLine = "Usage: huelink [--version | --help | --list-ports]\n";

constexpr std::string_view helpText =
    "Pick a colour with the mouse in huelink's window: a left click sends it to\n"
    "the serial port as R,G,B and a line feed, for an Arduino board. Any key or\n"
    "the window's close button ends the program.\n"
    "\n"
    "The port and speed come from the first line of huelink.ini, for example\n"
    "COM3:9600. The first of these files that exists is read:\n"
    "  huelink.ini beside the program\n"
    "  $XDG_CONFIG_HOME/huelink/huelink.ini (default ~/.config/huelink/huelink.ini)\n"
    "  /etc/huelink/huelink.ini\n"
    "\n"
    "Port N is the file comN (a link to the device, best under /dev/serial/by-id)\n"
    "in the folder of that settings file; without one, the N-th serial device\n"
    "present: built-in ports /dev/ttyS*, then /dev/ttyUSB*, then /dev/ttyACM*.\n"
    "\n"
    "  --version     print the version and exit\n"
    "  --help        print this help and exit\n"
    "  --list-ports  list the ports as huelink numbers them and the comN links;\n"
    "                opens no port\n";

void print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

int printPortList() {
    std::vector<std::string> lines = portListingLines(listPorts(settingsPlace(executablePath()).folder));
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    if (lines.empty()) std::fprintf(stderr, "huelink: no serial ports found\n");
    return 0;
}

int badArgument(const char* what, const std::string& argument) {
    std::fprintf(stderr, "huelink: %s argument '%s'\n", what, argument.c_str());
    print(stderr, usageLine);
    return 2;
}

}  // namespace

std::optional<int> runCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    const std::string& option = arguments.front();
    bool known = option == "--version" || option == "--help" || option == "--list-ports";
    if (!known) return badArgument("unknown", option);
    // Each option stands alone.
    if (arguments.size() > 1) return badArgument("unexpected", arguments[1]);
    if (option == "--version") {
        std::printf("huelink %s\n", huelinkVersion);
        return 0;
    }
    if (option == "--help") {
        print(stdout, usageLine);
        print(stdout, "\n");
        print(stdout, helpText);
        return 0;
    }
    return printPortList();
}
