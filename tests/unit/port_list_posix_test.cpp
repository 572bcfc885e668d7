// The port list over a made-up /dev and /sys, as --list-ports words it: USB
// devices described from their sysfs attributes, by-id names, comN links and
// what they point at.
#include "app/port_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/port_outlook_posix.h"
#include "link/port_list_posix.h"
#include "tests/support/fake_devices.h"

namespace {

namespace fs = std::filesystem;

struct UsbAttributes {
    const char* vendor;
    const char* product;
    const char* manufacturer;  // nullptr: the device has none
    const char* productName;
    const char* serial;
};

struct PortListTest : FakeDeviceTest {
    static void write(const fs::path& file, const char* text) {
        if (text) std::ofstream(file) << text << "\n";
    }
    // A tty whose sysfs device is the interface `tail` below a USB device
    // folder (as for ttyACM, whose device is the interface itself; for
    // ttyUSB one level further down).
    void usbTty(const std::string& name, const std::string& tail, const UsbAttributes& usb) {
        device(name);
        fs::path usbDevice = root / "sys" / "devices" / "usb1" / ("1-" + name);
        fs::create_directories(usbDevice / tail);
        write(usbDevice / "idVendor", usb.vendor);
        write(usbDevice / "idProduct", usb.product);
        write(usbDevice / "manufacturer", usb.manufacturer);
        write(usbDevice / "product", usb.productName);
        write(usbDevice / "serial", usb.serial);
        fs::create_directories(root / "sys" / "class" / "tty" / name);
        fs::create_directory_symlink(usbDevice / tail, root / "sys" / "class" / "tty" / name / "device");
    }
    void byId(const std::string& name, const std::string& device) {
        fs::create_directories(root / "dev" / "serial" / "by-id");
        fs::create_symlink("../../" + device, root / "dev" / "serial" / "by-id" / name);
    }
    std::vector<std::string> listing() { return portListingLines(listPorts(roots, links())); }
};

TEST_F(PortListTest, UsbDevicesInPortOrderWithTheirDescriptionAndStableName) {
    usbTty("ttyACM0", "1-ttyACM0:1.0", {"2341", "0043", "Arduino (www.arduino.cc)", nullptr, "85734323231351F0A1B1"});
    usbTty("ttyUSB0", "1-ttyUSB0:1.0/ttyUSB0", {"1a86", "7523", nullptr, "USB Serial", nullptr});
    byId("usb-Arduino__www.arduino.cc__0043_85734323231351F0A1B1-if00", "ttyACM0");
    device("ttyUSB1");  // no sysfs entry: no description
    const std::vector<std::string> expected = {
        "COM1  " + dev("ttyUSB0") + "  USB Serial (1a86:7523)",
        "COM2  " + dev("ttyUSB1"),
        "COM3  " + dev("ttyACM0") + "  Arduino (www.arduino.cc) (2341:0043) serial 85734323231351F0A1B1  " +
            dev("serial/by-id/usb-Arduino__www.arduino.cc__0043_85734323231351F0A1B1-if00"),
    };
    EXPECT_EQ(listing(), expected);
}

TEST_F(PortListTest, ComLinksTakeTheirNumbersAndSayWhatTheyPointAt) {
    usbTty("ttyACM0", "1-ttyACM0:1.0", {"2341", "0043", "Arduino LLC", "Arduino Uno", nullptr});
    byId("usb-Arduino_Uno-if00", "ttyACM0");
    device("ttyUSB0");
    fs::create_symlink(dev("serial/by-id/usb-Arduino_Uno-if00"), root / "links" / "com1");
    fs::create_symlink(dev("ttyACM0"), root / "links" / "com7");
    fs::create_symlink(dev("serial/by-id/usb-gone"), root / "links" / "com4");  // unplugged
    // Names that are no port's: a leading zero, no number, port 0, too big.
    for (const char* name : {"com03", "com", "com0", "com4294967296", "COM5", "com5x"})
        fs::create_symlink(dev("ttyUSB0"), root / "links" / name);

    const std::string arduino = "Arduino LLC Arduino Uno (2341:0043)";
    const std::vector<std::string> expected = {
        "COM1  " + links() + "/com1 -> " + dev("serial/by-id/usb-Arduino_Uno-if00") + "  " + dev("ttyACM0") + "  " +
            arduino,
        "COM2  " + dev("ttyACM0") + "  " + arduino + "  " + dev("serial/by-id/usb-Arduino_Uno-if00"),
        "COM4  " + links() + "/com4 -> " + dev("serial/by-id/usb-gone") +
            "  (dangling: nothing there, so this port does not open)",
        "COM7  " + links() + "/com7 -> " + dev("ttyACM0") + "  " + arduino + "  " +
            dev("serial/by-id/usb-Arduino_Uno-if00"),
        // The first counted device has no number of its own any more.
        "-     " + dev("ttyUSB0") + "  (counted as COM1, but com1 takes that number)",
    };
    EXPECT_EQ(listing(), expected);
}

TEST_F(PortListTest, NothingToListAndNoFolderToSearch) {
    EXPECT_EQ(listing(), std::vector<std::string>{});
    device("ttyACM0");
    fs::create_symlink(dev("ttyACM0"), root / "links" / "com2");
    EXPECT_EQ(portListingLines(listPorts(roots, "")), std::vector<std::string>{"COM1  " + dev("ttyACM0")});
}

TEST_F(PortListTest, DeviceStringsCannotSendTheTerminalCommands) {
    usbTty("ttyACM0", "1-ttyACM0:1.0",
           {"2341", "0043", "Evil\x1B]0;owned\x07",
            "\xC2\x9B"
            "31mRed\xFF",
            nullptr});
    EXPECT_EQ(listing(),
              std::vector<std::string>{"COM1  " + dev("ttyACM0") + "  Evil?]0;owned? ?31mRed\xEF\xBF\xBD (2341:0043)"});
}

TEST_F(PortListTest, BoardsToPinKeepTheirNumberUnlessALinkHoldsThemOrTookIt) {
    usbTty("ttyUSB0", "1-ttyUSB0:1.0/ttyUSB0", {"1a86", "7523", nullptr, "USB Serial", nullptr});
    device("ttyUSB1");  // no stable name: nothing to pin
    usbTty("ttyACM0", "1-ttyACM0:1.0", {"2341", "0043", "Arduino LLC", "Arduino Uno", nullptr});
    byId("usb-1a86_USB_Serial-if00-port0", "ttyUSB0");
    byId("usb-Arduino_Uno-if00", "ttyACM0");
    auto pins = [&] {
        std::vector<std::string> shown;
        for (const BoardPin& pin : boardsToPin(listPorts(roots, links())))
            shown.push_back(std::to_string(pin.number) + " " + pin.stableName);
        return shown;
    };
    EXPECT_EQ(pins(), (std::vector<std::string>{"1 " + dev("serial/by-id/usb-1a86_USB_Serial-if00-port0"),
                                                "3 " + dev("serial/by-id/usb-Arduino_Uno-if00")}));

    // com7 holds the Uno already; com1, though it leads nowhere, takes the
    // adapter's number, which then gets the first one that names nothing.
    fs::create_symlink(dev("serial/by-id/usb-Arduino_Uno-if00"), root / "links" / "com7");
    fs::create_symlink(dev("serial/by-id/usb-gone"), root / "links" / "com1");
    EXPECT_EQ(pins(), std::vector<std::string>{"4 " + dev("serial/by-id/usb-1a86_USB_Serial-if00-port0")});
}

// A settings line that names, by the count, a serial port built into the
// machine while a USB board is plugged in: the hint, the sentence that
// --list-ports adds to its outlook and the program to its standard error,
// says which number the board is.
TEST_F(PortListTest, ABuiltInPortNamedWhileABoardIsPluggedInGetsAHint) {
    auto uart = [&](const std::string& name) {
        device(name);
        ttyAttribute(name, "type", "4");  // a 16550A: hardware behind it
    };
    uart("ttyS0");
    device("ttyS1");
    ttyAttribute("ttyS1", "type", "0");  // an empty slot: not counted
    usbTty("ttyACM0", "1-ttyACM0:1.0", {"2341", "0043", "Arduino LLC", "Arduino Uno", nullptr});
    const std::string one = "COM1 is " + dev("ttyS0") +
                            ", a serial port built into this machine, but a USB serial board is plugged in as COM2 (" +
                            dev("ttyACM0") + "): if that is the board, put COM2 on the settings line instead.";
    EXPECT_EQ(builtInPortHint(listPorts(roots, links()), 1), one);
    // The board itself, and a number that names nothing.
    EXPECT_EQ(builtInPortHint(listPorts(roots, links()), 2), "");
    EXPECT_EQ(builtInPortHint(listPorts(roots, links()), 3), "");

    // Two boards: both named. A second UART counts first, before them.
    uart("ttyS2");
    device("ttyUSB0");
    const std::string two = "COM2 is " + dev("ttyS2") +
                            ", a serial port built into this machine, but USB serial boards are plugged in as COM3 (" +
                            dev("ttyUSB0") + ") and COM4 (" + dev("ttyACM0") +
                            "): put the board's number on the settings line instead.";
    EXPECT_EQ(builtInPortHint(listPorts(roots, links()), 2), two);

    // A comN link to the UART is the user's choice: no hint.
    fs::create_symlink(dev("ttyS0"), root / "links" / "com1");
    EXPECT_EQ(builtInPortHint(listPorts(roots, links()), 1), "");
}

TEST_F(PortListTest, ABuiltInPortAloneGetsNoHint) {
    device("ttyS0");
    ttyAttribute("ttyS0", "type", "4");
    EXPECT_EQ(builtInPortHint(listPorts(roots, links()), 1), "");
    // Nor when the only other entry is no device: a folder under a tty name.
    fs::create_directory(dev("ttyUSB0"));
    EXPECT_EQ(builtInPortHint(listPorts(roots, links()), 1), "");
}

// Whatever stands under a tty name in /dev, or at the end of a comN link, is
// named for what it is: a folder and a named pipe in the device folder are
// counted, as the count takes every tty name, but are marked.
TEST_F(PortListTest, EntriesInTheDeviceFolderAreNamedForWhatTheyAre) {
    device("ttyUSB0");
    fs::create_directory(dev("ttyUSB1"));
    ASSERT_EQ(mkfifo(dev("ttyACM0").c_str(), 0600), 0);
    fs::create_symlink(dev("ttyUSB1"), root / "links" / "com5");
    const std::vector<std::string> expected = {
        "COM1  " + dev("ttyUSB0"),
        "COM2  " + dev("ttyUSB1") + "  (a folder: this port does not open)",
        "COM3  " + dev("ttyACM0") + "  (a named pipe: this port does not open)",
        "COM5  " + links() + "/com5 -> " + dev("ttyUSB1") + "  (a folder: this port does not open)",
    };
    EXPECT_EQ(listing(), expected);
}

TEST_F(PortListTest, ALinkToABlockDeviceInTheDeviceFolderIsNamedSo) {
    if (mknod(dev("loop0").c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0)
        GTEST_SKIP() << "making a block device needs CAP_MKNOD (root): " << std::strerror(errno);
    fs::create_symlink(dev("loop0"), root / "links" / "com9");
    EXPECT_EQ(listing(), std::vector<std::string>{"COM9  " + links() + "/com9 -> " + dev("loop0") +
                                                  "  (a block device: this port does not open)"});
}

// A link whose target lies behind a folder this user may not enter does not
// dangle: the open says permission denied, and so does the list. Root may
// enter any folder, so as root a child that has dropped to nobody looks.
TEST_F(PortListTest, ATargetBehindAFolderNoOneMayEnterIsPermissionDenied) {
    fs::create_directory(root / "locked");
    std::ofstream(root / "locked" / "ttyUSB7") << "";
    fs::create_symlink(root / "locked" / "ttyUSB7", root / "links" / "com1");
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root / "links", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root / "dev", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root / "locked", fs::perms::owner_all);
    const std::string expected = "COM1  " + links() + "/com1 -> " + (root / "locked" / "ttyUSB7").string() +
                                 "  (permission denied: it lies behind a folder this user may not enter, so this "
                                 "port does not open)";
    auto listed = [&] {
        std::vector<std::string> lines = listing();
        return lines.size() == 1 && lines[0] == expected;
    };
    if (geteuid() != 0) {
        fs::permissions(root / "locked", fs::perms::none);
        EXPECT_TRUE(listed()) << ::testing::PrintToString(listing());
        fs::permissions(root / "locked", fs::perms::owner_all);
        return;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        _exit(listed() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "as nobody the list did not say permission denied";
}

}  // namespace
