// The commands --list-ports gives for keeping each board at its number: in
// the folder whose huelink.ini is read, or in the user's own when that is the
// system's or there is none, quoted for the shell.
#include "app/port_outlook_posix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string user = "/home/ada/.config/huelink";
const std::vector<std::string> further = {user, "/etc/huelink"};
const std::vector<BoardPin> boards = {{1, "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"},
                                      {3, "/dev/serial/by-id/usb-Arduino_Uno-if00"}};

TEST(PinningLines, InTheFolderReadOrTheUsersOwnWithASettingsFileThere) {
    struct Case {
        const char* name;
        SettingsPlace place;
        std::vector<std::string> expected;
    };
    const std::string own = "To keep a board at its number, link its stable name in your own " + user +
                            " (huelink reads the links beside the huelink.ini it reads, so one goes there too):";
    const std::vector<Case> cases = {
        {"the user's file",
         {user, true},
         {"To keep a board at its number, link its stable name in " + user + ":",
          "  ln -s /dev/serial/by-id/usb-1a86_USB_Serial-if00-port0 " + user + "/com1",
          "  ln -s /dev/serial/by-id/usb-Arduino_Uno-if00 " + user + "/com3"}},
        {"a portable folder's file",
         {"/opt/huelink", true},
         {"To keep a board at its number, link its stable name in /opt/huelink:",
          "  ln -s /dev/serial/by-id/usb-1a86_USB_Serial-if00-port0 /opt/huelink/com1",
          "  ln -s /dev/serial/by-id/usb-Arduino_Uno-if00 /opt/huelink/com3"}},
        {"the system's file",
         {"/etc/huelink", true},
         {own, "  mkdir -p " + user, "  cp /etc/huelink/huelink.ini " + user + "/huelink.ini",
          "  ln -s /dev/serial/by-id/usb-1a86_USB_Serial-if00-port0 " + user + "/com1",
          "  ln -s /dev/serial/by-id/usb-Arduino_Uno-if00 " + user + "/com3"}},
        {"no file at all",
         {"/usr/bin", false},
         {own, "  mkdir -p " + user, "  echo COM1:9600 > " + user + "/huelink.ini",
          "  ln -s /dev/serial/by-id/usb-1a86_USB_Serial-if00-port0 " + user + "/com1",
          "  ln -s /dev/serial/by-id/usb-Arduino_Uno-if00 " + user + "/com3"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinningLines(boards, c.place, further), c.expected) << c.name;
}

TEST(PinningLines, NothingWithoutABoardOrAFolderOfTheUsers) {
    EXPECT_EQ(pinningLines({}, {user, true}, further), std::vector<std::string>{});
    // No home folder: only the system's folder is left, and no one's own.
    EXPECT_EQ(pinningLines(boards, {"/etc/huelink", true}, {"/etc/huelink"}), std::vector<std::string>{});
    EXPECT_EQ(pinningLines(boards, {"", false}, further), std::vector<std::string>{});
}

TEST(PinningLines, NamesTheShellWouldSplitAreQuoted) {
    const std::string odd = "/home/o'brien/My Config/huelink";
    EXPECT_EQ(pinningLines({{2, "/dev/serial/by-id/usb-Evil$(reboot)-if00"}}, {odd, true}, {odd, "/etc/huelink"}),
              (std::vector<std::string>{
                  "To keep a board at its number, link its stable name in " + odd + ":",
                  "  ln -s '/dev/serial/by-id/usb-Evil$(reboot)-if00' '/home/o'\\''brien/My Config/huelink/com2'"}));
}

// The group that may open the ports, said once however many of its devices
// this user may not open: how to join it, or, joined since the session
// began, to log in again.
TEST(PermissionAdvice, OneLinePerGroupWithWhatToDo) {
    const std::string join =
        "This user may not open the serial ports yet: only the group dialout may, and this user "
        "is not in it. Join it once, then log out and in again: sudo adduser \"$USER\" dialout";
    const std::string relog =
        "This user may not open the serial ports yet: it joined the group dialout, which may "
        "open them, after this session began. Log out and in again (or restart).";
    struct Case {
        const char* name;
        std::vector<DeniedGroup> denied;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"none denied", {}, {}},
        {"three devices of dialout", {{"dialout"}, {"dialout"}, {"dialout"}}, {join}},
        {"joined since", {{"dialout", true}, {"dialout", true}}, {relog}},
        {"two groups",
         {{"dialout"}, {"uucp"}, {"dialout"}},
         {join,
          "This user may not open the serial ports yet: only the group uucp may, and this user is not in it. "
          "Join it once, then log out and in again: sudo adduser \"$USER\" uucp"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(permissionAdviceLines(c.denied), c.expected) << c.name;
    // A group's name comes from the system's user database: shown printable.
    std::vector<std::string> odd = permissionAdviceLines({{"dial\x1b[2Jout"}});
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_NE(odd[0].find("only the group dial?[2Jout may"), std::string::npos) << odd[0];
}

}  // namespace
