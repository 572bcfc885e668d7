#include "app/port_listing.h"

#include "platform/utf8.h"

namespace {

void append(std::string& text, const std::string& part, const char* separator = " ") {
    if (part.empty()) return;
    if (!text.empty()) text += separator;
    text += part;
}

// "Arduino (www.arduino.cc) Arduino Uno (2341:0043) serial 8573…".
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

// "/dev/ttyACM0  Arduino Uno (2341:0043)  /dev/serial/by-id/…", or for a
// link "…/com1 -> target  /dev/ttyACM0  …", or that it dangles. What the
// line already shows (the device as the path itself or as the link's
// target, the by-id name as the target) is not repeated.
std::string describe(const ListedPort& port) {
    std::string text = port.path;
    if (!port.linkTarget.empty()) text += " -> " + port.linkTarget;
    if (port.device.empty()) return text + "  (dangling: nothing there, so this port does not open)";
    if (port.device != port.path && port.device != port.linkTarget) append(text, port.device, "  ");
    std::string details = port.usb ? usbDescription(*port.usb) : std::string();
    if (port.byIdName != port.linkTarget) append(details, port.byIdName, "  ");
    append(text, details, "  ");
    return text;
}

std::string line(const ListedPort& port) {
    std::string number = "COM" + std::to_string(port.number);
    if (port.displacedBy.empty()) return number + "  " + describe(port);
    return "-     " + describe(port) + "  (counted as " + number + ", but " + port.displacedBy + " takes that number)";
}

}  // namespace

std::vector<std::string> portListingLines(const std::vector<ListedPort>& ports) {
    std::vector<std::string> lines;
    for (const ListedPort& port : ports)
        lines.push_back(printable(line(port)));
    return lines;
}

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
