// The --list-ports lines of both systems, worded from the facts each
// system's port list gives (link/port_list.h).
#include "app/port_listing.h"

#include <algorithm>

#include "platform/utf8.h"

namespace {

void append(std::string& text, const std::string& part, const char* separator = " ") {
    if (part.empty()) return;
    if (!text.empty()) text += separator;
    text += part;
}

}  // namespace

std::string usbDescription(const UsbFacts& usb) {
    std::string text;
    append(text, usb.maker);
    append(text, usb.product);
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about
    // "(" + a temporary string.
    std::string ids = "(";
    ids += usb.vendorId;
    ids += ':';
    ids += usb.productId;
    ids += ')';
    append(text, ids);
    if (!usb.serial.empty()) append(text, "serial " + usb.serial);
    return text;
}

namespace {

// Why a comN entry of `kind` never opens; "" for a device, which may.
std::string_view neverOpens(EntryKind kind) {
    switch (kind) {
        case EntryKind::device: return "";
        case EntryKind::dangling: return "dangling: nothing there, so this port does not open";
        case EntryKind::folder: return "a folder: this port does not open";
        case EntryKind::namedPipe: return "a named pipe: this port does not open";
        case EntryKind::regularFile: return "a regular file: this port does not open";
        case EntryKind::socket: return "a socket: this port does not open";
        case EntryKind::blockDevice: return "a block device: this port does not open";
        case EntryKind::linkLoop: return "a link loop: this port does not open";
        case EntryKind::noAccess:
            return "permission denied: it lies behind a folder this user may not enter, so this port does not open";
    }
    return "";
}

// Which of a Bluetooth device's two ports to use; "" for any other port.
std::string_view bluetoothAdvice(BluetoothSide side) {
    switch (side) {
        case BluetoothSide::none: return "";
        case BluetoothSide::outgoing: return "(Bluetooth, outgoing: use this one)";
        case BluetoothSide::incoming: return "(Bluetooth, incoming: messages sent here do not reach the board)";
    }
    return "";
}

}  // namespace

// What the line already shows (the device as the path itself or as the
// link's target, the by-id name as the target) is not repeated, and the
// device is left to the system's own name for the port where there is one.
std::string portDescription(const ListedPort& port) {
    std::string text = port.path;
    if (!port.linkTarget.empty()) text += " -> " + port.linkTarget;
    if (std::string_view mark = neverOpens(port.kind); !mark.empty()) return text + "  (" + std::string(mark) + ")";
    append(text, port.friendlyName, "  ");
    if (port.friendlyName.empty() && port.device != port.path && port.device != port.linkTarget)
        append(text, port.device, "  ");
    std::string details = port.usb ? usbDescription(*port.usb) : std::string();
    if (port.byIdName != port.linkTarget) append(details, port.byIdName, "  ");
    append(text, details, "  ");
    append(text, std::string(bluetoothAdvice(port.bluetooth)), "  ");
    return text;
}

namespace {

std::string line(const ListedPort& port) {
    std::string number = "COM" + std::to_string(port.number);
    std::string description = portDescription(port);
    if (port.displacedBy.empty()) return description.empty() ? number : number + "  " + description;
    return "-     " + description + "  (counted as " + number + ", but " + port.displacedBy + " takes that number)";
}

}  // namespace

std::vector<std::string> portListingLines(const std::vector<ListedPort>& ports) {
    std::vector<std::string> lines;
    for (const ListedPort& port : ports)
        lines.push_back(printable(line(port)));
    return lines;
}

std::string builtInPortHint(const std::vector<ListedPort>& ports, std::uint32_t portNumber) {
    auto named = std::find_if(ports.begin(), ports.end(), [&](const ListedPort& p) {
        return p.number == portNumber && p.displacedBy.empty() && !p.isComEntry;
    });
    if (named == ports.end() || !named->builtIn) return "";
    std::vector<const ListedPort*> boards;
    for (const ListedPort& port : ports)
        if (!port.isComEntry && port.displacedBy.empty() && !port.builtIn && port.kind == EntryKind::device)
            boards.push_back(&port);
    if (boards.empty()) return "";
    std::string shown;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        if (i > 0) shown += i + 1 == boards.size() ? " and " : ", ";
        shown += "COM" + std::to_string(boards[i]->number) + " (" + boards[i]->path + ")";
    }
    std::string text =
        "COM" + std::to_string(portNumber) + " is " + named->path + ", a serial port built into this machine, but ";
    if (boards.size() == 1)
        text += "a USB serial board is plugged in as " + shown + ": if that is the board, put COM" +
                std::to_string(boards.front()->number) + " on the settings line instead.";
    else
        text +=
            "USB serial boards are plugged in as " + shown + ": put the board's number on the settings line instead.";
    return printable(text);
}
