// The serial link's shared operations (link/serial.cpp) over a port of the
// test's own: what each write is given, and how closing treats output that
// does not drain, which a pseudo-terminal cannot show (it never reports
// queued output).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/serial_system.h"

namespace {

using namespace std::chrono_literals;

struct Write {
    std::string bytes;
    std::chrono::milliseconds bound;
    std::intptr_t giveWay;
};

// What the fake port saw, and how much output it holds back.
struct FakePort {
    std::vector<Write> writes;
    std::size_t queued = 0;       // bytes held for sending
    int drainsPerCheck = 0;       // bytes that go out each time the queue is asked for
    bool discarded = false;       // discardSerialOutput came
    bool discardedFirst = false;  // and came before the close
    bool closed = false;
};
FakePort port;

}  // namespace

std::string serialDevicePath(std::uint32_t portNumber, const std::string&) {
    return "fake" + std::to_string(portNumber);
}

std::intptr_t openSerialDevice(const std::string&, std::uint32_t) { return 7; }

void writeSerialDevice(std::intptr_t, std::string_view bytes, SerialClock::time_point deadline, const WakeUp& giveWay) {
    auto bound = std::chrono::round<std::chrono::milliseconds>(deadline - SerialClock::now());
    port.writes.push_back({std::string(bytes), bound, giveWay.handle});
}

std::size_t queuedSerialOutput(std::intptr_t) {
    std::size_t left = port.queued;
    port.queued -= std::min<std::size_t>(port.queued, port.drainsPerCheck);
    return left;
}

void discardSerialOutput(std::intptr_t) {
    port.discarded = true;
    port.discardedFirst = !port.closed;
    port.queued = 0;
}

void closeSerialDevice(std::intptr_t) { port.closed = true; }

namespace {

struct SerialLinkShared : ::testing::Test {
    SerialLink link;
    void SetUp() override {
        port = FakePort{};
        ASSERT_EQ(openLink("COM3:10,N,8,1,CD,CS,DS,OP,BIN", "", link), 0);
    }
};

TEST_F(SerialLinkShared, EachWriteGetsItsBoundAndTheLinksWakeUp) {
    link.wakeUp.handle = 42;
    sendColourMessage(link, "63,64,253");
    ASSERT_EQ(port.writes.size(), 2u);
    EXPECT_EQ(port.writes[0].bytes, "63,64,253");
    EXPECT_EQ(port.writes[1].bytes, "\n");
    // Three times the wire time at 10 bit/s: 27 s and 3 s, give or take the
    // time the call took.
    EXPECT_NEAR(double(port.writes[0].bound.count()), 27000, 100);
    EXPECT_NEAR(double(port.writes[1].bound.count()), 3000, 100);
    EXPECT_EQ(port.writes[0].giveWay, 42);
    EXPECT_EQ(port.writes[1].giveWay, 42);
}

// Closing: a queue that drains is waited for and nothing is thrown away; one
// that does not is discarded after a bound well within half a second (the
// system's own close would wait up to 30 s for it), before the close.
TEST_F(SerialLinkShared, ClosingWaitsShortlyForTheQueueThenDiscardsIt) {
    struct Case {
        const char* name;
        std::size_t queued;
        int drainsPerCheck;
        bool discarded;
    };
    const Case cases[] = {
        {"nothing queued", 0, 0, false},
        {"a queue that drains", 12, 4, false},
        {"a board that takes nothing", 4096, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port = FakePort{};
        port.queued = c.queued;
        port.drainsPerCheck = c.drainsPerCheck;
        ASSERT_EQ(openLink("COM3:10,N,8,1,CD,CS,DS,OP,BIN", "", link), 0);
        auto started = SerialClock::now();
        closeLink(link);
        auto took = SerialClock::now() - started;
        EXPECT_TRUE(port.closed);
        EXPECT_FALSE(link.isOpen());
        EXPECT_EQ(port.discarded, c.discarded);
        EXPECT_EQ(port.discardedFirst, c.discarded) << "discarded only after the close";
        EXPECT_LT(took, 450ms);
    }
}

}  // namespace
