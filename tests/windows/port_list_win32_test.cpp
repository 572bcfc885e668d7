// The COM ports from the answers of the device setup and the serial-port map,
// as a machine with real boards gives them (Wine's device setup lists none),
// and each port's line in --list-ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/port_listing.h"
#include "link/port_list_win32.h"

namespace {

const ComDeviceFacts uno = {"COM3", "Arduino Uno (COM3)", "USB\\VID_2341&PID_0043&REV_0001",
                            "USB\\VID_2341&PID_0043\\85734323231351F0A1B1", "USB\\ROOT_HUB30\\4&1B2C3D4E&0&0"};
// A clone without a serial number, behind a hub that has one: the hub's is
// not the board's.
const ComDeviceFacts ch340 = {"COM5", "USB-SERIAL CH340 (COM5)", "USB\\VID_1A86&PID_7523&REV_0264",
                              "USB\\VID_1A86&PID_7523\\5&2A3B4C5D&0&3", "USB\\VID_05E3&PID_0610\\HUB0001"};
// FTDI's driver makes the port a device of its own bus, above the USB device.
const ComDeviceFacts ftdi = {"COM12", "USB Serial Port (COM12)", "FTDIBUS\\COMPORT&VID_0403&PID_6001",
                             "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "USB\\VID_0403&PID_6001\\A50285BI"};
// A Leonardo is a composite device: the port is its first interface.
const ComDeviceFacts leonardo = {"COM7", "Arduino Leonardo (COM7)", "USB\\VID_2341&PID_8036&REV_0100&MI_00",
                                 "USB\\VID_2341&PID_8036&MI_00\\6&3A1B2C3D&0&0000",
                                 "USB\\VID_2341&PID_8036\\5&1A2B3C4D&0&2"};
const ComDeviceFacts bluetooth = {"COM6", "Standard Serial over Bluetooth link (COM6)",
                                  "BTHENUM\\{00001101-0000-1000-8000-00805f9b34fb}_LOCALMFG&0002",
                                  "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\7&1E2F3A4B&0&"
                                  "001122334455_C00000000",
                                  "BTH\\MS_BTHBRB\\6&2B3C4D5E&0&1"};

std::vector<std::string> lines(const std::vector<ComDeviceFacts>& devices, const std::vector<SerialMapEntry>& map) {
    return portListingLines(comPorts(devices, map));
}

TEST(ComPorts, EachPortOnceInNumberOrderWithWhatTheSystemKnows) {
    const ComDeviceFacts printer = {"LPT1", "Printer Port (LPT1)", "ACPI\\PNP0400", "ACPI\\PNP0400\\1", ""};
    const std::vector<SerialMapEntry> map = {
        {"\\Device\\Serial0", "COM1"}, {"\\Device\\USBSER000", "COM3"}, {"\\Device\\VCP0", "COM12"}};
    // The Uno twice: in the Ports class and with the COM-port interface.
    const std::vector<std::string> expected = {
        "COM1  \\Device\\Serial0",
        "COM3  Arduino Uno (COM3)  (2341:0043) serial 85734323231351F0A1B1",
        "COM5  USB-SERIAL CH340 (COM5)  (1a86:7523)",
        "COM6  Standard Serial over Bluetooth link (COM6)  (Bluetooth, outgoing: use this one)",
        "COM7  Arduino Leonardo (COM7)  (2341:8036)",
        "COM12  USB Serial Port (COM12)  (0403:6001) serial A50285BI",
    };
    EXPECT_EQ(lines({ftdi, uno, printer, ch340, bluetooth, leonardo, uno}, map), expected);
}

// A Bluetooth device's two ports: the one whose id carries the paired
// device's address is the one to use.
TEST(ComPorts, TheTwoPortsOfABluetoothDeviceAreToldApart) {
    const std::string service = "BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\\";
    const std::string outgoing = "  (Bluetooth, outgoing: use this one)";
    const std::string incoming = "  (Bluetooth, incoming: messages sent here do not reach the board)";
    const struct {
        std::string instanceId;
        std::string mark;
    } cases[] = {
        {service + "7&1E2F3A4B&0&001122334455_C00000000", outgoing},
        {service + "7&1E2F3A4B&0&000000000000_00000000", incoming},
        {"bthenum\\{00001101-0000-1000-8000-00805f9b34fb}_vid&0001005d_pid&223b\\8&2f3c&0&98d3a1fd3c4b_c00000003",
         outgoing},
        // No address to go by: nothing is claimed.
        {service + "7&1E2F3A4B&0&00112233445_C00000000", ""},
        {service + "7&1E2F3A4B&0&0011223344GG_C00000000", ""},
        {"ACPI\\PNP0501\\0&000000000000_00000000", ""},
        {"BTHENUM\\000000000000", ""},
    };
    for (const auto& c : cases) {
        const ComDeviceFacts port = {"COM8", "Standard Serial over Bluetooth link (COM8)", "", c.instanceId, ""};
        EXPECT_EQ(lines({port}, {}),
                  std::vector<std::string>{"COM8  Standard Serial over Bluetooth link (COM8)" + c.mark})
            << c.instanceId;
    }
}

TEST(ComPorts, NothingListedAndNamesThatAreNoComPort) {
    EXPECT_EQ(lines({}, {}), std::vector<std::string>{});
    const ComDeviceFacts renamed = {"COM03", "Odd (COM03)", "", "", ""};
    const ComDeviceFacts unnamed = {"", "No name", "", "", ""};
    EXPECT_EQ(lines({renamed, unnamed}, {{"\\Device\\X", "CNCA0"}, {"\\Device\\Y", "COM0"}}),
              std::vector<std::string>{});
    // A port whose device says nothing of itself still has its number; one
    // without a name of its own shows the kernel's device instead.
    EXPECT_EQ(lines({{"com9", "", "", "", ""}}, {}), std::vector<std::string>{"COM9"});
    EXPECT_EQ(lines({{"COM9", "", "USB\\VID_2341&PID_0043", "", ""}}, {{"\\Device\\USBSER001", "COM9"}}),
              std::vector<std::string>{"COM9  \\Device\\USBSER001  (2341:0043)"});
}

TEST(ComPorts, ADevicesTextsCannotSendTheConsoleCommands) {
    const ComDeviceFacts evil = {"COM4", "Evil\x1B]0;owned\x07 (COM4)", "", "", ""};
    EXPECT_EQ(lines({evil}, {}), std::vector<std::string>{"COM4  Evil?]0;owned? (COM4)"});
}

TEST(ComPortNumber, OnlyComAndANumberWithoutLeadingZero) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"COM1", 1},          {"com5", 5}, {"CoM256", 256}, {"COM4294967295", 4294967295u},
        {"COM4294967296", 0}, {"COM0", 0}, {"COM03", 0},    {"COM", 0},
        {"COM3 ", 0},         {"LPT1", 0}, {"", 0},         {"CNCA0", 0},
        {"COM-1", 0},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(comPortNumber(name), number) << name;
}

}  // namespace
