#include "app/port_list_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "display/utf8.h"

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

void append(std::string& text, const std::string& part, const char* separator = " ") {
    if (part.empty()) return;
    if (!text.empty()) text += separator;
    text += part;
}

// "Arduino (www.arduino.cc) Arduino Uno (2341:0043) serial 8573…"; "".
std::string usbDescription(const DeviceRoots& roots, const std::string& name) {
    fs::path usb = usbDevice(roots, name);
    if (usb.empty()) return {};
    std::string text;
    append(text, attribute(usb / "manufacturer"));
    append(text, attribute(usb / "product"));
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about
    // "(" + a temporary string.
    std::string ids = "(";
    ids += attribute(usb / "idVendor");
    ids += ':';
    ids += attribute(usb / "idProduct");
    ids += ')';
    append(text, ids);
    std::string serial = attribute(usb / "serial");
    if (!serial.empty()) append(text, "serial " + serial);
    return text;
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

}  // namespace

std::string stableName(const DeviceRoots& roots, const std::string& device) {
    std::string resolved = resolvedPath(device);
    return resolved.empty() ? std::string() : byIdName(roots, resolved);
}

namespace {

// The device `resolved` leads to: its USB description and its by-id name
// (unless that is `shownAlready`).
std::string deviceDetails(const DeviceRoots& roots, const std::string& resolved, const std::string& shownAlready) {
    std::string text = usbDescription(roots, fs::path(resolved).filename().string());
    std::string byId = byIdName(roots, resolved);
    if (byId != shownAlready) append(text, byId, "  ");
    return text;
}

constexpr std::string_view danglingMark = "dangling: nothing there, so this port does not open";

// Why the entry at `path`, one the user made, can never be opened as a serial
// port; "" when it leads to a device, which may open.
std::string neverOpens(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ELOOP) return "a link loop: this port does not open";
        if (errno == ENOENT || errno == ENOTDIR) return std::string(danglingMark);
        return std::string("cannot be looked at: ") + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return "a folder: this port does not open";
    if (S_ISFIFO(st.st_mode)) return "a named pipe: this port does not open";
    if (S_ISREG(st.st_mode)) return "a regular file: this port does not open";
    if (S_ISSOCK(st.st_mode)) return "a socket: this port does not open";
    if (S_ISBLK(st.st_mode)) return "a block device: this port does not open";
    return {};
}

}  // namespace

std::string portDescription(const DeviceRoots& roots, const std::string& path) {
    std::error_code error;
    std::string text = path;
    std::string target;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        target = fs::read_symlink(path, error).string();
        text += " -> " + target;
    }
    std::string resolved = resolvedPath(path);
    if (resolved.empty()) return text + "  (" + std::string(danglingMark) + ")";
    if (resolved != path && resolved != target) append(text, resolved, "  ");
    append(text, deviceDetails(roots, resolved, target), "  ");
    return text;
}

std::string comEntryDescription(const DeviceRoots& roots, const std::string& path) {
    // The device folder's entries are the system's own, described as the
    // counted devices are; what a link leads to elsewhere is the user's, and
    // is looked at for what it is.
    std::string resolved = resolvedPath(path);
    fs::path devices = fs::path(resolvedPath(roots.devices));
    bool systemDevice = !resolved.empty() && !devices.empty() && fs::path(resolved).parent_path() == devices;
    std::string mark = systemDevice ? std::string() : neverOpens(path);
    if (mark.empty()) return portDescription(roots, path);
    std::error_code error;
    std::string text = path;
    if (fs::is_symlink(fs::symlink_status(path, error))) text += " -> " + fs::read_symlink(path, error).string();
    return text + "  (" + mark + ")";
}

namespace {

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

std::vector<std::string> portListing(const DeviceRoots& roots, const std::string& linkFolder) {
    std::vector<std::string> counted = countedPorts(roots);
    std::vector<std::uint32_t> numbers = linkedNumbers(linkFolder);
    for (std::uint32_t n = 1; n <= counted.size(); ++n)
        numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    std::vector<std::string> lines;
    for (std::uint32_t n : numbers) {
        std::string path = serialDevicePath(n, linkFolder, roots);
        if (path.empty()) continue;
        bool counts = n <= counted.size() && path == counted[n - 1];
        std::string text = counts ? portDescription(roots, path) : comEntryDescription(roots, path);
        lines.push_back(printable("COM" + std::to_string(n) + "  " + text));
    }
    for (std::uint32_t n = 1; n <= counted.size(); ++n) {
        if (serialDevicePath(n, linkFolder, roots) == counted[n - 1]) continue;
        lines.push_back(printable("-     " + portDescription(roots, counted[n - 1]) + "  (counted as COM" +
                                  std::to_string(n) + ", but " + portLinkName(n) + " takes that number)"));
    }
    return lines;
}

std::vector<BoardPin> boardsToPin(const DeviceRoots& roots, const std::string& linkFolder) {
    std::vector<std::string> pinned;
    for (std::uint32_t n : linkedNumbers(linkFolder))
        pinned.push_back(resolvedPath(serialDevicePath(n, linkFolder, roots)));
    std::vector<std::string> counted = countedPorts(roots);
    std::vector<BoardPin> pins;
    std::uint32_t spare = 1;
    for (std::uint32_t n = 1; n <= counted.size(); ++n) {
        std::string name = stableName(roots, counted[n - 1]);
        if (name.empty() || std::find(pinned.begin(), pinned.end(), resolvedPath(counted[n - 1])) != pinned.end())
            continue;
        if (serialDevicePath(n, linkFolder, roots) == counted[n - 1]) {
            pins.push_back({n, name});
            continue;
        }
        while (!serialDevicePath(spare, linkFolder, roots).empty())
            ++spare;
        pins.push_back({spare++, name});
    }
    return pins;
}
