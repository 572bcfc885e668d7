// Windows details of the port list (port_list_win32.cpp) that its tests
// reach. listPorts (link/port_list.h) asks the device setup (SetupAPI, the
// configuration manager) and the serial-port map in the registry
// (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), without opening a port:
//
// - setupComPorts, serialMapPorts: the two queries.
// - comPorts: their answers joined and put in order; platform-free, so that
//   a test can hand it the answers of a machine it does not have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/port_list.h"

// What the device setup tells of one device of the Ports class, or of one
// with the COM-port interface. Texts are UTF-8; "" when the system has none.
struct ComDeviceFacts {
    std::string portName;          // the "PortName" value: "COM5"
    std::string friendlyName;      // as Device Manager shows it: "USB-SERIAL CH340 (COM5)"
    std::string hardwareId;        // the first hardware id: "USB\VID_1A86&PID_7523&REV_0254"
    std::string instanceId;        // "USB\VID_2341&PID_0043\85734323231351F0A1B1"
    std::string parentInstanceId;  // the device above: the USB device of an FTDI port or a USB interface
};

// One value of the serial-port map: the kernel's device and its port name.
struct SerialMapEntry {
    std::string device;    // "\Device\Serial0"
    std::string portName;  // "COM1"
};

// The port number of a name "COMn" (any case, no leading zero, n > 0); 0
// for any other name, such as "LPT1".
std::uint32_t comPortNumber(const std::string& portName);

// One port per number, in number order, from the devices of the device
// setup and then the map's ports that the setup does not list: its number,
// Device Manager's name for it, the USB ids and serial number where there
// are any, and the kernel's device from the map. Names that are no COM port are left out.
std::vector<ListedPort> comPorts(const std::vector<ComDeviceFacts>& devices, const std::vector<SerialMapEntry>& map);

// The devices present that the device setup lists as ports.
std::vector<ComDeviceFacts> setupComPorts();

// The values of the serial-port map.
std::vector<SerialMapEntry> serialMapPorts();
