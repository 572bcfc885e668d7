// The ports as the program numbers them, with what the system knows about
// each, found without opening any: the facts behind --list-ports, which the
// command line words the same for both systems (app/port_listing.h). One
// file per system finds them (port_list_posix.cpp: from /dev and sysfs;
// port_list_win32.cpp: from the device setup and the serial-port map).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a USB device says about itself; a text it does not give is "".
struct UsbFacts {
    std::string maker;
    std::string product;
    std::string vendorId;   // "2341"
    std::string productId;  // "0043"
    std::string serial;
};

// What a port's entry is: a device (or a link to one), which may open, or
// one of the things that never open as a port; a device counted that has
// gone by the time it is looked at is dangling too. `noAccess`: what it
// leads to lies behind a folder this user may not enter.
enum class EntryKind { device, dangling, folder, namedPipe, regularFile, socket, blockDevice, linkLoop, noAccess };

// A serial port over Bluetooth comes as two ports: the outgoing one, which
// connects to the paired device when it is opened, and the incoming one,
// which waits for that device to connect to the computer. The incoming one
// opens as well, but what is sent to it never reaches a board that does not
// connect by itself.
enum class BluetoothSide { none, outgoing, incoming };

// On Windows a port is known by its number alone (`path` is ""), `device`
// is the kernel's device from the serial-port map, and `friendlyName` what
// Device Manager shows; there are no links, by-id names or displaced devices.
struct ListedPort {
    std::uint32_t number = 0;            // the n of COMn
    std::string path;                    // the device, or the comN link that names it (Linux)
    std::string linkTarget;              // what that link points at; "" when `path` is no link
    std::string device;                  // the device `path` leads to, resolved; "" when nothing is there
    std::optional<UsbFacts> usb;         // for a device on USB
    std::string byIdName;                // the device's /dev/serial/by-id name (the first by name); "" when none
    std::string displacedBy;             // a device counted as COMn whose number the link named so takes; "" otherwise
    bool isComEntry = false;             // `path` is a comN entry of the link folder, not a device counted
    bool builtIn = false;                // a device counted that is a serial port built into the machine (Linux's ttyS)
    EntryKind kind = EntryKind::device;  // of `path`
    std::string friendlyName;            // the port's name as the system shows it (Device Manager's); "" when none
    BluetoothSide bluetooth = BluetoothSide::none;  // for a serial port over Bluetooth (Windows), which of the two
};

// The name of the entry in the link folder that is port `portNumber`:
// "com3" for port 3, no leading zeros.
inline std::string portLinkName(std::uint32_t portNumber) { return "com" + std::to_string(portNumber); }

// Each port number that names something, in numeric order, as the program
// would open it with the comN links in `linkFolder` ("" for none); then each
// counted device that such a link keeps from its number, in counted order.
std::vector<ListedPort> listPorts(const std::string& linkFolder);
