// Which device is port n on Linux: the comN links in the settings folder,
// and the serial devices of /dev counted in order, with sysfs telling the
// real UARTs and the kernel's console apart.
#include "link/port_numbers_posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "link/port_list.h"
#include "platform/path.h"

namespace {

namespace fs = std::filesystem;

// The machine's own UARTs, counted before the USB families.
constexpr std::string_view builtInFamily = "ttyS";

// The number after `family` in a device name such as "ttyUSB3"; false when
// the rest is not all digits, or too long to be a device number.
bool deviceNumber(std::string_view name, std::string_view family, unsigned long& number) {
    if (name.size() <= family.size() || name.size() > family.size() + 9) return false;
    if (name.substr(0, family.size()) != family) return false;
    number = 0;
    for (char c : name.substr(family.size())) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// The kernel registers a ttyS device for every possible UART slot; only
// those with a port type other than 0 (PORT_UNKNOWN) have hardware behind.
bool isRealUart(const DeviceRoots& roots, const std::string& name) {
    std::ifstream typeFile(roots.ttyClass + "/" + name + "/type");
    int type = 0;
    return typeFile >> type && type != 0;
}

// The kernel's console devices ("ttyS0" on many servers and virtual
// machines). Counting one as a port would send the colours into the system
// console and the kernel's messages to the board; a comN link can still name it.
std::vector<std::string> consoleDevices(const DeviceRoots& roots) {
    std::ifstream active(roots.ttyClass + "/console/active");
    std::vector<std::string> names;
    for (std::string name; active >> name;)
        names.push_back(name);
    return names;
}

// Whether the device `name` of `family` is one of the ports that are counted:
// not a console, and for ttyS a real UART.
bool isCountedPort(const DeviceRoots& roots, std::string_view family, const std::string& name,
                   const std::vector<std::string>& consoles) {
    if (std::find(consoles.begin(), consoles.end(), name) != consoles.end()) return false;
    return family != builtInFamily || isRealUart(roots, name);
}

// The names in the device folder, read once for every family: one listing
// of a folder that may change at any moment.
std::vector<std::string> deviceNames(const DeviceRoots& roots) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(roots.devices.c_str())) {
        while (dirent* entry = readdir(dir))
            names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The counted devices of `family` among `names`, in numeric order.
std::vector<std::string> familyDevices(const DeviceRoots& roots, std::string_view family,
                                       const std::vector<std::string>& names,
                                       const std::vector<std::string>& consoles) {
    std::vector<std::pair<unsigned long, std::string>> found;
    for (const std::string& name : names) {
        unsigned long number = 0;
        if (deviceNumber(name, family, number)) found.emplace_back(number, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> devices;
    for (auto& [number, name] : found)
        if (isCountedPort(roots, family, name, consoles)) devices.push_back(roots.devices + "/" + name);
    return devices;
}

}  // namespace

std::vector<std::string> countedPorts(const DeviceRoots& roots) {
    std::vector<std::string> names = deviceNames(roots);
    std::vector<std::string> consoles = consoleDevices(roots);
    std::vector<std::string> ports;
    for (std::string_view family : std::initializer_list<std::string_view>{builtInFamily, "ttyUSB", "ttyACM"})
        for (std::string& path : familyDevices(roots, family, names, consoles))
            ports.push_back(std::move(path));
    return ports;
}

bool isBuiltInPort(const std::string& path) {
    unsigned long number = 0;
    return deviceNumber(fs::path(path).filename().string(), builtInFamily, number);
}

std::string portLinkPath(std::uint32_t portNumber, const std::string& linkFolder) {
    if (portNumber == 0 || linkFolder.empty()) return {};
    std::string named = joinPath(linkFolder, portLinkName(portNumber));
    // The name counts even when its link dangles: a pinned board that is
    // unplugged must fail the open, not make another device port N.
    struct stat st {};
    return lstat(named.c_str(), &st) == 0 ? named : std::string();
}

std::string portDevice(std::uint32_t portNumber, const std::string& linkFolder,
                       const std::vector<std::string>& counted) {
    if (portNumber == 0) return {};
    if (std::string named = portLinkPath(portNumber, linkFolder); !named.empty()) return named;
    return portNumber <= counted.size() ? counted[portNumber - 1] : std::string();
}

std::string serialDevicePath(std::uint32_t portNumber, const std::string& linkFolder, const DeviceRoots& roots) {
    return portDevice(portNumber, linkFolder, countedPorts(roots));
}
