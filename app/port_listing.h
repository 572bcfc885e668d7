// The port list as --list-ports shows it, on both systems: one line a port,
// worded from the facts link/port_list.h gathers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/port_list.h"

// One line per port, in the list's order: "COMn", the device or the comN
// link (with what it points at, or why it can never open), the name the
// system shows for the port (Windows: Device Manager's), the USB maker,
// product, vendor:product ids and serial number where there are any, and
// the device's /dev/serial/by-id name, which of a Bluetooth device's two
// ports it is and whether to use it; for a device whose number a comN link
// takes, "-" and which link takes it. Every text from the system is shown as
// printable UTF-8.
std::vector<std::string> portListingLines(const std::vector<ListedPort>& ports);

// "Arduino (www.arduino.cc) Arduino Uno (2341:0043) serial 8573…": what a
// USB device says of itself.
std::string usbDescription(const UsbFacts& usb);

// What a line says of `port` after its number: "/dev/ttyACM0  Arduino Uno
// (2341:0043)  /dev/serial/by-id/…", or for a link "…/com1 -> target
// /dev/ttyACM0  …", or "…/com2  (a folder: this port does not open)"; on
// Windows "USB-SERIAL CH340 (COM5)  (1a86:7523)", or the kernel's device for
// a port with no name of its own. "" when nothing is known. Not yet
// printable.
std::string portDescription(const ListedPort& port);

// When port `portNumber` of `ports` is, by the count, a serial port built
// into the machine while USB serial boards are counted too: which COMn each
// board is, as one printable sentence. "" otherwise, and for a port that a
// comN link names (the user chose it). The built-in port opens without
// complaint and the board never hears a colour, so --list-ports says this
// after the settings' port, and the program on standard error.
std::string builtInPortHint(const std::vector<ListedPort>& ports, std::uint32_t portNumber);
