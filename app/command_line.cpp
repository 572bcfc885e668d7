// The command line, the same on every system: which option asks for what,
// the texts, and the exit status. What differs between the systems is in
// command_line_system.h (where the output goes, the help's settings lines)
// and port_outlook_system.h (what --list-ports adds to the port lines).
#include "app/command_line.h"

#include <optional>
#include <string_view>

#include "app/command_line_system.h"
#include "app/port_listing.h"
#include "app/port_outlook_system.h"
#include "app/version.h"
#include "link/port_spec.h"
#include "link/serial.h"
#include "link/settings.h"
#include "platform/platform.h"
#include "platform/utf8.h"

namespace {

constexpr std::string_view usageLine = "Usage: huelink [--version | --help | --list-ports]\n";

constexpr std::string_view helpStart =
    "Pick a colour with the mouse in huelink's window: a left click sends it to\n"
    "the serial port as R,G,B and a line feed, for an Arduino board. Any key or\n"
    "the window's close button ends the program.\n"
    "\n";

constexpr std::string_view optionsHelp =
    "\n"
    "  --version     print the version and exit\n"
    "  --help        print this help and exit\n"
    "  --list-ports  list the serial ports and the one huelink.ini names;\n"
    "                opens no port\n";

// Exit statuses: done, the output was lost, the command line was wrong.
constexpr int succeeded = 0;
constexpr int outputLost = 1;
constexpr int misused = 2;

// A script that reads the output must not take "nothing" for "done": the
// output is checked to the last byte, and a failure says why on standard
// error and ends with a status of its own.
int emit(std::string_view output, std::string_view error = {}) {
    std::string why = writeStandard(StandardStream::output, output);
    if (why.empty()) why = finishStandardOutput();
    if (!why.empty()) {
        (void)writeStandard(StandardStream::error, "huelink: cannot write the output: " + why + "\n");
        return outputLost;
    }
    if (!error.empty()) (void)writeStandard(StandardStream::error, error);
    return succeeded;
}

int badArgument(std::string_view what, const std::string& argument) {
    std::string text = "huelink: " + std::string(what) + " argument '" + printable(argument) + "'\n";
    text += usageLine;
    (void)writeStandard(StandardStream::error, text);
    return misused;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// "a, b or c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

// After the ports: which settings file the program would read, its line,
// and what that line would open among `ports`, or why nothing would.
std::vector<std::string> settingsOutlook(const SettingsPlace& place, const std::vector<ListedPort>& ports) {
    if (!place.hasFile) {
        if (place.lookedIn.empty())
            return {"No settings file: the program cannot tell its own folder, so no port opens."};
        std::vector<std::string> lookedAt;
        for (const std::string& folder : place.lookedIn)
            lookedAt.push_back(settingsPath(folder));
        return {printable("No settings file: there is no " + listed(lookedAt) + ", so no port opens.")};
    }
    // A huelink.ini that is no ordinary file stops the look-up all the same;
    // settingsSource says so as the failed open does.
    if (!unreadableBecause(settingsPath(place.folder)).empty()) {
        std::string source = settingsSource(place);
        source[0] = 'S';
        return {printable(source + ", so no port opens.")};
    }
    std::string line = readSettingsLine(settingsPath(place.folder));
    std::vector<std::string> lines = {
        printable("Settings: " + settingsPath(place.folder) + ", first line \"" + line + "\"")};
    std::optional<PortSettings> settings = interpretPortSpec(withPortSpecSuffix(line));
    if (!settings) {
        lines.push_back("That line names no port and speed (COMn:speed, for example COM3:9600), so no port opens.");
        return lines;
    }
    if (std::string refusal = refusedSpeed(settings->speed); !refusal.empty()) {
        lines.push_back("That line's " + refusal + ", so no port opens.");
        return lines;
    }
    lines.push_back(printable("COM" + std::to_string(settings->portNumber) + " at " + std::to_string(settings->speed) +
                              " bit/s: " + portTarget(place, ports, settings->portNumber)));
    if (std::string hint = builtInPortHint(ports, settings->portNumber); !hint.empty()) lines.push_back(hint);
    return lines;
}

// The ports are listed once, and every part of the answer words that one
// list: asked again, a board plugged in or out meanwhile would make the
// lines and the outlook disagree.
int answerListPorts() {
    SettingsPlace place = settingsPlace(executablePath());
    std::vector<ListedPort> ports = listPorts(place.folder);
    std::vector<std::string> outlook = settingsOutlook(place, ports);
    for (const std::string& line : permissionAdvice(ports))
        outlook.push_back(line);
    for (const std::string& line : pinningAdvice(place, ports))
        outlook.push_back(line);
    std::string output = joinedLines(portListingLines(ports));
    if (!ports.empty()) output += "\n";
    output += joinedLines(outlook);
    return emit(output, ports.empty() ? "huelink: no serial ports found\n" : "");
}

}  // namespace

std::optional<int> runCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    const std::string& option = arguments.front();
    bool known = option == "--version" || option == "--help" || option == "--list-ports";
    if (!known) return badArgument("unknown", option);
    // Each option stands alone.
    if (arguments.size() > 1) return badArgument("unexpected", arguments[1]);
    if (option == "--version") return emit("huelink " + std::string(huelinkVersion) + "\n");
    if (option == "--help") {
        return emit(std::string(usageLine) + "\n" + std::string(helpStart) + std::string(systemHelp()) +
                    std::string(optionsHelp));
    }
    return answerListPorts();
}
