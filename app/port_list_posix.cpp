#include "app/port_list_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

// The device `resolved` leads to: its USB description and its by-id name
// (unless that is `shownAlready`).
std::string deviceDetails(const DeviceRoots& roots, const std::string& resolved, const std::string& shownAlready) {
    std::string text = usbDescription(roots, fs::path(resolved).filename().string());
    std::string byId = byIdName(roots, resolved);
    if (byId != shownAlready) append(text, byId, "  ");
    return text;
}

// "/dev/ttyACM0  Arduino Uno (2341:0043)  /dev/serial/by-id/…", or for a
// link "…/com1 -> target  /dev/ttyACM0  …", or that it dangles.
std::string describe(const DeviceRoots& roots, const std::string& path) {
    std::error_code error;
    std::string text = path;
    std::string target;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        target = fs::read_symlink(path, error).string();
        text += " -> " + target;
    }
    std::string resolved = resolvedPath(path);
    if (resolved.empty()) return text + "  (dangling: nothing there, so this port does not open)";
    if (resolved != path && resolved != target) append(text, resolved, "  ");
    append(text, deviceDetails(roots, resolved, target), "  ");
    return text;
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

std::string printable(const std::string& text) {
    std::string utf8 = withInvalidUtf8Replaced(text);
    std::string shown;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if (c < 0x20 || c == 0x7F || c1) {
            shown += '?';
            i += c1 ? 1 : 0;
        } else {
            shown += utf8[i];
        }
    }
    return shown;
}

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
        if (!path.empty()) lines.push_back(printable("COM" + std::to_string(n) + "  " + describe(roots, path)));
    }
    for (std::uint32_t n = 1; n <= counted.size(); ++n) {
        if (serialDevicePath(n, linkFolder, roots) == counted[n - 1]) continue;
        lines.push_back(printable("-     " + describe(roots, counted[n - 1]) + "  (counted as COM" + std::to_string(n) +
                                  ", but " + portLinkName(n) + " takes that number)"));
    }
    return lines;
}
