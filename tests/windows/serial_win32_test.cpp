// The Win32 serial link's own pieces: which fields of the port's settings it
// changes (and that it leaves all others alone), the queue sizes it asks
// for, the time-outs and flow-control limits it sets over what another
// program left (against a driver of the test's own), the purge at the close
// after a write given up on, the device name of a port number, and a failed
// open holding nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
    // RTS raised, never a handshake a driver could pair with CTS.
    EXPECT_EQ(after.fRtsControl, unsigned(RTS_CONTROL_ENABLE));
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

TEST(FlowControlLimits, KeptWhenTheyFitTheReceiveQueueElseAQuarterEach) {
    struct Case {
        DWORD receiveQueue;
        WORD xonLim, xoffLim, expectedXon, expectedXoff;
    };
    for (const Case& c : {Case{4096, 2048, 512, 2048, 512},     // an earlier program's own choice: kept
                          Case{4096, 2048, 2048, 2048, 2048},   // exactly the queue: kept
                          Case{16384, 0, 0, 0, 0},              // nothing to fit
                          Case{4096, 2049, 2048, 1024, 1024},   // one byte over
                          Case{4096, 16384, 4096, 1024, 1024},  // left from a larger queue
                          Case{1024, 65535, 0, 256, 256},
                          // A quarter of a queue beyond 256 KiB no longer fits in the field.
                          Case{1048576, 65535, 65535, 65535, 65535}, Case{100000, 65535, 65535, 25000, 25000},
                          Case{2000000, 0, 0, 0, 0}}) {
        DCB dcb = patternedDcb(false);
        dcb.XonLim = c.xonLim;
        dcb.XoffLim = c.xoffLim;
        fitFlowControlLimits(dcb, c.receiveQueue);
        EXPECT_EQ(dcb.XonLim, c.expectedXon) << c.receiveQueue << ": " << c.xonLim << ", " << c.xoffLim;
        EXPECT_EQ(dcb.XoffLim, c.expectedXoff) << c.receiveQueue << ": " << c.xonLim << ", " << c.xoffLim;
    }
}

// ---- against a driver of the test's own -------------------------------------

// A port as another program left it, behind the communications calls: its
// time-outs, its settings and the queue sizes it reports. It refuses what
// drivers refuse (flow-control limits beyond the receive queue), and records
// what reached it.
struct FakeDriver {
    COMMPROP properties{};
    COMMTIMEOUTS timeouts{};
    DCB state = patternedDcb(false);
    bool refuseTimeouts = false;
    DWORD receiveQueue = 0, transmitQueue = 0;  // as SetupComm was asked
    bool stateSet = false;
    std::vector<DWORD> purges;
};

FakeDriver* driver = nullptr;  // the one the calls below reach

WINBOOL WINAPI fakeGetCommProperties(HANDLE, LPCOMMPROP properties) {
    *properties = driver->properties;
    return TRUE;
}
WINBOOL WINAPI fakeSetupComm(HANDLE, DWORD receive, DWORD transmit) {
    driver->receiveQueue = receive;
    driver->transmitQueue = transmit;
    return TRUE;
}
WINBOOL WINAPI fakeSetCommTimeouts(HANDLE, LPCOMMTIMEOUTS timeouts) {
    if (driver->refuseTimeouts) return FALSE;
    driver->timeouts = *timeouts;
    return TRUE;
}
WINBOOL WINAPI fakeGetCommState(HANDLE, LPDCB dcb) {
    *dcb = driver->state;
    return TRUE;
}
WINBOOL WINAPI fakeSetCommState(HANDLE, LPDCB dcb) {
    if (DWORD(dcb->XonLim) + dcb->XoffLim > driver->receiveQueue) return FALSE;
    driver->state = *dcb;
    driver->stateSet = true;
    return TRUE;
}
WINBOOL WINAPI fakePurgeComm(HANDLE, DWORD flags) {
    driver->purges.push_back(flags);
    return TRUE;
}

const CommCalls fakeCalls{fakeGetCommProperties, fakeSetupComm,    fakeSetCommTimeouts,
                          fakeGetCommState,      fakeSetCommState, fakePurgeComm};

// How many of `count` bytes a write takes at `speed` bits per second before
// the port's write time-out ends it, as Microsoft documents the time-out: a
// total of multiplier × bytes + constant milliseconds, none when both are 0.
// (A driver takes bytes into its queue faster than the line sends them, but
// a port with a full queue, or a USB adapter that takes a packet at a time,
// takes them no faster than this.)
DWORD bytesTakenBeforeTimeout(const COMMTIMEOUTS& t, DWORD count, DWORD speed) {
    DWORD total = t.WriteTotalTimeoutMultiplier * count + t.WriteTotalTimeoutConstant;
    if (total == 0) return count;
    return std::min<DWORD>(count, DWORD(std::uint64_t(total) * speed / 10 / 1000));
}

class AgainstAFakeDriver : public testing::Test {
protected:
    void SetUp() override {
        driver = &fake;
        fake.properties.dwCurrentRxQueue = 4096;
        fake.properties.dwCurrentTxQueue = 4096;
    }
    void TearDown() override { driver = nullptr; }

    // Whether each of these messages would reach the board whole at 9600
    // bit/s over the port as the open leaves it.
    void expectMessagesWhole() {
        for (std::string message : {"63,64,253", "\n", "0,0,0", "255,255,255"}) {
            EXPECT_EQ(bytesTakenBeforeTimeout(fake.timeouts, DWORD(message.size()), 9600), message.size())
                << "a write of \"" << message << "\" cut short by the port's write time-out";
        }
    }

    FakeDriver fake;
    HANDLE port = reinterpret_cast<HANDLE>(std::intptr_t(0x1234));  // never used as a handle
};

TEST_F(AgainstAFakeDriver, APortLeftWithA1MsWriteTimeoutGetsEveryMessageWhole) {
    // As a terminal program may leave it: a write of 9 bytes at 9600 bit/s
    // would end after 1 ms, having taken none.
    fake.timeouts.WriteTotalTimeoutConstant = 1;
    fake.timeouts.WriteTotalTimeoutMultiplier = 0;
    fake.timeouts.ReadIntervalTimeout = 50;
    fake.timeouts.ReadTotalTimeoutConstant = 500;
    fake.timeouts.ReadTotalTimeoutMultiplier = 10;
    ASSERT_TRUE(configurePort(port, 9600, fakeCalls));
    expectMessagesWhole();
    // Reads return at once with whatever is there.
    EXPECT_EQ(fake.timeouts.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(fake.timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(fake.timeouts.ReadTotalTimeoutConstant, 0u);
}

TEST_F(AgainstAFakeDriver, AWriteTimeoutPerByteIsClearedToo) {
    fake.timeouts.WriteTotalTimeoutMultiplier = 1;  // 1 ms a byte: shorter than a byte at 9600 bit/s
    ASSERT_TRUE(configurePort(port, 9600, fakeCalls));
    expectMessagesWhole();
}

TEST_F(AgainstAFakeDriver, RefusedTimeoutsFailTheOpenBeforeTheLineIsSet) {
    fake.refuseTimeouts = true;
    EXPECT_FALSE(configurePort(port, 9600, fakeCalls));
    EXPECT_FALSE(fake.stateSet);
}

TEST_F(AgainstAFakeDriver, LimitsLeftForALargerQueueNoLongerStopTheOpen) {
    fake.properties.dwCurrentRxQueue = 0;  // reports none: the maximum, here 2048
    fake.properties.dwMaxRxQueue = 2048;
    fake.state.XonLim = 2048;
    fake.state.XoffLim = 512;
    ASSERT_TRUE(configurePort(port, 9600, fakeCalls));
    EXPECT_EQ(fake.receiveQueue, 2048u);
    EXPECT_EQ(fake.state.XonLim, 512);
    EXPECT_EQ(fake.state.XoffLim, 512);
    EXPECT_EQ(fake.state.fRtsControl, unsigned(RTS_CONTROL_ENABLE));
    EXPECT_EQ(fake.state.BaudRate, 9600u);
}

TEST_F(AgainstAFakeDriver, TheCloseAbortsAndClearsOutputOnlyAfterAWriteGivenUpOn) {
    SerialDevice device{port};
    purgeIfWriteGivenUp(device, fakeCalls);
    EXPECT_TRUE(fake.purges.empty()) << "purged after writes that all completed";

    noteWriteGivenUp(device);
    noteWriteGivenUp(device);  // twice: still one purge
    purgeIfWriteGivenUp(device, fakeCalls);
    EXPECT_EQ(fake.purges, std::vector<DWORD>{PURGE_TXABORT | PURGE_TXCLEAR});

    // Cleared with the close: a second close of the record purges nothing.
    purgeIfWriteGivenUp(device, fakeCalls);
    EXPECT_EQ(fake.purges.size(), 1u);
    // Another port's record starts clean, whatever happened on this one.
    noteWriteGivenUp(device);
    SerialDevice other{port};
    purgeIfWriteGivenUp(other, fakeCalls);
    EXPECT_EQ(fake.purges.size(), 1u);
}

TEST(DeviceName, ReachesEveryPortNumber) {
    EXPECT_EQ(serialDevicePath(1, ""), "\\\\.\\COM1");
    EXPECT_EQ(serialDevicePath(12, "C:\\Tools"), "\\\\.\\COM12");  // no links looked for
    EXPECT_EQ(serialDevicePath(4294967295u, ""), "\\\\.\\COM4294967295");
}

TEST(OpenLinkDevice, AMissingPortFailsHoldsNothingAndSaysWhy) {
    SerialLink link;
    std::string why;
    EXPECT_NE(openLinkDevice("\\\\.\\COM250", 9600, link, &why), 0);
    EXPECT_EQ(why, "cannot open \\\\.\\COM250: no such device");
    EXPECT_FALSE(link.isOpen());
    // Speed 0 would hang the line up: refused before any device is opened.
    EXPECT_NE(openLinkDevice("\\\\.\\COM250", 0, link, &why), 0);
    EXPECT_EQ(why, "speed 0 is refused: to a serial port it means hang up");
    EXPECT_NE(openLink("COM250:9600,N,8,1,CD,CS,DS,OP,BIN", "", link), 0);
    EXPECT_FALSE(link.isOpen());
}

TEST(OpenLinkDevice, ARejectedSpecOpensNothing) {
    SerialLink link;
    EXPECT_NE(openLink(",N,8,1,CD,CS,DS,OP,BIN", "", link), 0);
    EXPECT_FALSE(link.isOpen());
}

}  // namespace
