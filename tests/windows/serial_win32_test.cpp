// The Win32 serial link's own pieces: which fields of the port's settings it
// changes (and that it leaves all others alone), the queue sizes it asks
// for, the device name of a port number, and a failed open holding nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "link/serial_testing.h"
#include "link/serial_win32.h"

namespace {

// Every field of a DCB with a distinctive value, so that a field the link
// must not touch shows when it changes.
DCB patternedDcb(bool allSet) {
    DCB dcb;
    std::memset(&dcb, allSet ? 0xFF : 0x00, sizeof(dcb));
    dcb.DCBlength = sizeof(dcb);
    dcb.XonLim = 111;
    dcb.XoffLim = 222;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = '?';
    dcb.EofChar = 0x1A;
    dcb.EvtChar = '#';
    return dcb;
}

// The fields huelink sets, cleared in `dcb` so that two DCBs can be compared
// on everything else.
void clearSetFields(DCB& dcb) {
    dcb.BaudRate = 0;
    dcb.fBinary = dcb.fParity = dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = 0;
    dcb.fDsrSensitivity = dcb.fOutX = dcb.fInX = dcb.fNull = dcb.fAbortOnError = 0;
    dcb.fRtsControl = dcb.fDtrControl = 0;
    dcb.ByteSize = dcb.Parity = dcb.StopBits = 0;
}

class LineSettings : public testing::TestWithParam<bool> {};

TEST_P(LineSettings, SetsTheNamedFieldsAndKeepsEveryOther) {
    const DCB before = patternedDcb(GetParam());
    DCB after = before;
    applyLineSettings(after, 9600);

    EXPECT_EQ(after.BaudRate, 9600u);
    EXPECT_EQ(after.ByteSize, 8);
    EXPECT_EQ(after.Parity, NOPARITY);
    EXPECT_EQ(after.StopBits, ONESTOPBIT);
    EXPECT_EQ(after.fBinary, 1u);
    EXPECT_EQ(after.fParity, 0u);
    // Nothing may hold transmission back.
    EXPECT_EQ(after.fOutxCtsFlow, 0u);
    EXPECT_EQ(after.fOutxDsrFlow, 0u);
    EXPECT_EQ(after.fOutX, 0u);
    EXPECT_EQ(after.fInX, 0u);
    EXPECT_EQ(after.fDsrSensitivity, 0u);
    EXPECT_EQ(after.fNull, 0u);
    EXPECT_EQ(after.fAbortOnError, 0u);
    EXPECT_EQ(after.fRtsControl, unsigned(RTS_CONTROL_HANDSHAKE));
    EXPECT_EQ(after.fDtrControl, unsigned(DTR_CONTROL_DISABLE));

    DCB keptBefore = before, keptAfter = after;
    clearSetFields(keptBefore);
    clearSetFields(keptAfter);
    EXPECT_EQ(std::memcmp(&keptBefore, &keptAfter, sizeof(DCB)), 0) << "a field outside the line settings changed";
}

INSTANTIATE_TEST_SUITE_P(FromAPortWithEveryBitClearOrSet, LineSettings, testing::Bool());

TEST(LineSettings, PassesAnySpeedOnUnchecked) {
    for (std::uint32_t speed : {300u, 115200u, 250000u, 4000000000u}) {
        DCB dcb = patternedDcb(false);
        applyLineSettings(dcb, speed);
        EXPECT_EQ(dcb.BaudRate, speed);
    }
}

TEST(LineSettings, EqualXonAndXoffCharactersBecomeTheUsualPair) {
    struct Case {
        unsigned char xon, xoff, expectedXon, expectedXoff;
    };
    // Some drivers report both as 0; SetCommState refuses any equal pair.
    for (const Case& c : {Case{0, 0, 0x11, 0x13}, Case{0x13, 0x13, 0x11, 0x13}, Case{0x11, 0x13, 0x11, 0x13},
                          Case{0x01, 0x02, 0x01, 0x02}, Case{0x13, 0x11, 0x13, 0x11}}) {
        DCB dcb = patternedDcb(false);
        dcb.XonChar = char(c.xon);
        dcb.XoffChar = char(c.xoff);
        applyLineSettings(dcb, 9600);
        EXPECT_EQ(static_cast<unsigned char>(dcb.XonChar), c.expectedXon) << int(c.xon) << ", " << int(c.xoff);
        EXPECT_EQ(static_cast<unsigned char>(dcb.XoffChar), c.expectedXoff) << int(c.xon) << ", " << int(c.xoff);
    }
}

TEST(QueueSizes, CurrentElseMaximumElseSixteenKilobytes) {
    struct Case {
        DWORD current, maximum, expected;
    };
    for (const Case& c : {Case{4096, 65536, 4096}, Case{0, 65536, 65536}, Case{0, 0, 16384}, Case{1, 0, 1}}) {
        EXPECT_EQ(queueSizeFor(c.current, c.maximum), c.expected) << c.current << ", " << c.maximum;
    }
}

TEST(DeviceName, ReachesEveryPortNumber) {
    EXPECT_EQ(serialDevicePath(1, ""), "\\\\.\\COM1");
    EXPECT_EQ(serialDevicePath(12, "C:\\Tools"), "\\\\.\\COM12");  // no links looked for
    EXPECT_EQ(serialDevicePath(4294967295u, ""), "\\\\.\\COM4294967295");
}

TEST(OpenLinkDevice, AMissingPortFailsAndHoldsNothing) {
    SerialLink link;
    EXPECT_NE(openLinkDevice("\\\\.\\COM250", 9600, link), 0);
    EXPECT_FALSE(link.isOpen());
    EXPECT_NE(openLink("COM250:9600,N,8,1,CD,CS,DS,OP,BIN", "", link), 0);
    EXPECT_FALSE(link.isOpen());
}

TEST(OpenLinkDevice, ARejectedSpecOpensNothing) {
    SerialLink link;
    EXPECT_NE(openLink(",N,8,1,CD,CS,DS,OP,BIN", "", link), 0);
    EXPECT_FALSE(link.isOpen());
}

}  // namespace
