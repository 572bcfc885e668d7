// The ports on Linux as listPorts finds them: port n by the rule the link
// opens it by (port_numbers_posix.h), over one count of /dev, and what sysfs
// and /dev/serial/by-id tell of each device.
#include "link/port_list_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "link/port_numbers_posix.h"

namespace {

namespace fs = std::filesystem;

// The first line of a small attribute file; "" when there is none. Only a
// regular file is read, opened so that opening cannot wait, and only its
// first bytes: sysfs attributes are short.
std::string attribute(const fs::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    struct stat st {};
    char buffer[256];
    ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? read(fd, buffer, sizeof buffer) : -1;
    close(fd);
    std::string text(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return text.substr(0, text.find('\n'));
}

std::string resolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
}

// The USB device above the tty `name`: the nearest folder up from its sysfs
// device that has the vendor and product ids. "" for a device not on USB.
fs::path usbDevice(const DeviceRoots& roots, const std::string& name) {
    std::string device = resolvedPath(fs::path(roots.ttyClass) / name / "device");
    if (device.empty()) return {};
    for (fs::path folder = device; folder.has_relative_path(); folder = folder.parent_path())
        if (!attribute(folder / "idVendor").empty() && !attribute(folder / "idProduct").empty()) return folder;
    return {};
}

// What the USB device above the tty `name` says about itself; nothing for
// a device not on USB.
std::optional<UsbFacts> usbFacts(const DeviceRoots& roots, const std::string& name) {
    fs::path usb = usbDevice(roots, name);
    if (usb.empty()) return std::nullopt;
    return UsbFacts{attribute(usb / "manufacturer"), attribute(usb / "product"), attribute(usb / "idVendor"),
                    attribute(usb / "idProduct"), attribute(usb / "serial")};
}

// The first /dev/serial/by-id name, in name order, that leads to the
// device `resolved` (a canonical path); "" when none does.
std::string byIdName(const DeviceRoots& roots, const std::string& resolved) {
    std::error_code error;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(roots.devices) / "serial/by-id", error))
        if (resolvedPath(entry.path()) == resolved) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

// What there is to know about the port at `path`: the link it may be, the
// device it leads to, and that device's USB facts and by-id name.
ListedPort portFacts(const DeviceRoots& roots, std::uint32_t number, const std::string& path) {
    ListedPort port;
    port.number = number;
    port.path = path;
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error))) port.linkTarget = fs::read_symlink(path, error).string();
    port.device = resolvedPath(path);
    if (port.device.empty()) {
        port.kind = EntryKind::dangling;
        return port;
    }
    port.usb = usbFacts(roots, fs::path(port.device).filename().string());
    port.byIdName = byIdName(roots, port.device);
    return port;
}

// What the entry at `path` is, by what it leads to: the device folder holds
// devices, but also folders, and a name a tty would have may be anything
// there (a named pipe or a block device made by hand), so every entry is
// looked at for what it is. The one exception is a plain file in the device
// folder, taken as the device it stands for (the tests' made-up devices are
// plain files); anywhere else it is the file it is.
EntryKind entryKind(const DeviceRoots& roots, const std::string& path, const std::string& resolved) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ELOOP) return EntryKind::linkLoop;
        return errno == EACCES ? EntryKind::noAccess : EntryKind::dangling;
    }
    if (S_ISDIR(st.st_mode)) return EntryKind::folder;
    if (S_ISFIFO(st.st_mode)) return EntryKind::namedPipe;
    if (S_ISSOCK(st.st_mode)) return EntryKind::socket;
    if (S_ISBLK(st.st_mode)) return EntryKind::blockDevice;
    bool inDeviceFolder = fs::path(resolved).parent_path() == fs::path(resolvedPath(roots.devices));
    if (S_ISREG(st.st_mode) && !inDeviceFolder) return EntryKind::regularFile;
    return EntryKind::device;
}

// The port numbers that a comN entry in `linkFolder` names, in order.
std::vector<std::uint32_t> linkedNumbers(const std::string& linkFolder) {
    std::vector<std::uint32_t> numbers;
    std::error_code error;
    if (linkFolder.empty()) return numbers;
    for (const fs::directory_entry& entry : fs::directory_iterator(linkFolder, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() < 4 || name.size() > 13 || name.compare(0, 3, "com") != 0) continue;
        if (!std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        unsigned long long number = std::stoull(name.substr(3));
        if (number == 0 || number > UINT32_MAX || portLinkName(static_cast<std::uint32_t>(number)) != name) continue;
        numbers.push_back(static_cast<std::uint32_t>(number));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

std::vector<ListedPort> listPorts(const DeviceRoots& roots, const std::string& linkFolder) {
    std::vector<std::string> counted = countedPorts(roots);
    std::vector<std::uint32_t> numbers = linkedNumbers(linkFolder);
    for (std::uint32_t n = 1; n <= counted.size(); ++n)
        numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    std::vector<ListedPort> ports;
    for (std::uint32_t n : numbers) {
        std::string path = portDevice(n, linkFolder, counted);
        if (path.empty()) continue;
        ports.push_back(portFacts(roots, n, path));
        ports.back().kind = entryKind(roots, path, ports.back().device);
        if (n <= counted.size() && path == counted[n - 1]) {
            ports.back().builtIn = isBuiltInPort(path);
            continue;
        }
        ports.back().isComEntry = true;
    }
    for (std::uint32_t n = 1; n <= counted.size(); ++n) {
        if (portDevice(n, linkFolder, counted) == counted[n - 1]) continue;
        ports.push_back(portFacts(roots, n, counted[n - 1]));
        ports.back().kind = entryKind(roots, counted[n - 1], ports.back().device);
        ports.back().builtIn = isBuiltInPort(counted[n - 1]);
        ports.back().displacedBy = portLinkName(n);
    }
    return ports;
}

std::vector<ListedPort> listPorts(const std::string& linkFolder) { return listPorts(DeviceRoots{}, linkFolder); }
