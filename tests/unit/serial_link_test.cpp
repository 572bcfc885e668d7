// The serial link's shared operations (link/serial.cpp) over the fake port
// (tests/fakes/serial_fake.h): what each write is given and what the port takes of it, how
// a message the port cuts short is finished, how an open that blocks gives
// way, and how closing treats output that does not drain, which a
// pseudo-terminal cannot show (it never reports queued output).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/port_spec.h"
#include "link/serial_system.h"
#include "tests/fakes/serial_fake.h"

namespace {

using namespace std::chrono_literals;

const std::string portSpec = withPortSpecSuffix("COM3:10");

struct SerialLinkShared : ::testing::Test {
    SerialLink link;
    void SetUp() override {
        fakePort = FakePort{};
        ASSERT_EQ(openLink(portSpec, "", link), 0);
    }
    void TearDown() override { closeLink(link); }
};

TEST_F(SerialLinkShared, EachWriteGetsItsBoundAndTheLinksWakeUp) {
    link.wakeUp.handle = 42;
    sendColourMessage(link, "63,64,253");
    ASSERT_EQ(fakePort.writes.size(), 2u);
    EXPECT_EQ(fakePort.writes[0].bytes, "63,64,253");
    EXPECT_EQ(fakePort.writes[1].bytes, "\n");
    // Three times the wire time at 10 bit/s: 27 s and 3 s, give or take the
    // time the call took.
    EXPECT_NEAR(double(fakePort.writes[0].bound.count()), 27000, 100);
    EXPECT_NEAR(double(fakePort.writes[1].bound.count()), 3000, 100);
    EXPECT_EQ(fakePort.writes[0].giveWay, 42);
    EXPECT_EQ(fakePort.writes[1].giveWay, 42);
    link.wakeUp.handle = -1;
}

// What a port that takes only part of a write puts on the wire. Each step
// is a pick ("146,0,158") or a pass ("") with the room the port has for its
// writes; a message that started is always finished before the next one
// starts, its line feed comes only after the whole text, and a pick while a
// rest is stuck sends nothing of its own.
TEST_F(SerialLinkShared, AMessageCutShortIsFinishedBeforeAnythingElse) {
    struct Step {
        const char* pick;  // nullptr: a pass without a pick
        std::vector<std::size_t> room;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* wire;
    };
    const Case cases[] = {
        {"the text cut after 8 bytes, its rest at the next pass",
         {{"146,0,158", {8}}, {nullptr, {}}, {"63,64,253", {}}},
         "146,0,158\n63,64,253\n"},
        {"the text cut after 1 byte: its rest first at the next pick, never run into it",
         {{"146,0,158", {1}}, {"63,64,253", {}}},
         "146,0,158\n63,64,253\n"},
        {"only the line feed left over", {{"0,0,0", {5, 0}}, {"1,2,3", {}}}, "0,0,0\n1,2,3\n"},
        {"nothing taken at all: the whole message waits", {{"0,0,0", {0}}, {nullptr, {}}}, "0,0,0\n"},
        {"picks while the rest is stuck start no message",
         {{"146,0,158", {4}}, {"1,2,3", {0}}, {nullptr, {0}}, {"4,5,6", {2}}, {"7,8,9", {}}},
         "146,0,158\n7,8,9\n"},
        {"a rest that goes out in pieces",
         {{"255,255,255", {3}}, {nullptr, {2}}, {nullptr, {3}}, {nullptr, {}}},
         "255,255,255\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeLink(link);  // the fixture's, or the last case's
        fakePort = FakePort{};
        ASSERT_EQ(openLink(portSpec, "", link), 0);
        for (const Step& step : c.steps) {
            fakePort.room.assign(step.room.begin(), step.room.end());
            if (step.pick != nullptr)
                sendColourMessage(link, step.pick);
            else
                sendKeptBytes(link);
        }
        EXPECT_EQ(fakePort.wire, c.wire);
        EXPECT_TRUE(link.kept.empty());
        closeLink(link);
    }
}

// The rest goes out first within the next text's own bound; offered in a
// pass, it gets no wait at all; with nothing kept, a pass writes nothing.
TEST_F(SerialLinkShared, AKeptRestSharesTheNextTextsBoundAndAPassWaitsForNothing) {
    sendKeptBytes(link);
    EXPECT_TRUE(fakePort.writes.empty());

    fakePort.room = {2};
    sendColourMessage(link, "63,64,253");
    fakePort.writes.clear();
    fakePort.room = {0};
    sendKeptBytes(link);
    ASSERT_EQ(fakePort.writes.size(), 1u);
    EXPECT_EQ(fakePort.writes[0].bytes, ",64,253\n");
    EXPECT_LE(fakePort.writes[0].bound.count(), 0);

    fakePort.writes.clear();
    sendColourMessage(link, "0,0,0");
    ASSERT_EQ(fakePort.writes.size(), 3u);
    EXPECT_EQ(fakePort.writes[0].bytes, ",64,253\n");
    EXPECT_NEAR(double(fakePort.writes[0].bound.count()), 15000, 100);  // 5 bytes' bound at 10 bit/s
    EXPECT_LE(fakePort.writes[1].bound, fakePort.writes[0].bound);
    EXPECT_EQ(fakePort.writes[1].bytes, "0,0,0");
    EXPECT_EQ(fakePort.wire, "63,64,253\n0,0,0\n");
}

// The board, reset by DTR at the next open, starts clean: what was kept
// when the link closed never goes out.
TEST_F(SerialLinkShared, ClosingDropsWhatIsKept) {
    fakePort.room = {3};
    sendColourMessage(link, "146,0,158");
    closeLink(link);
    EXPECT_TRUE(link.kept.empty());
    ASSERT_EQ(openLink(portSpec, "", link), 0);
    sendColourMessage(link, "1,2,3");
    EXPECT_EQ(fakePort.wire,
              "146"
              "1,2,3\n");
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
        closeLink(link);  // the fixture's
        fakePort = FakePort{};
        fakePort.queued = c.queued;
        fakePort.drainsPerCheck = c.drainsPerCheck;
        ASSERT_EQ(openLink(portSpec, "", link), 0);
        auto started = SerialClock::now();
        closeLink(link);
        auto took = SerialClock::now() - started;
        EXPECT_TRUE(fakePort.closed);
        EXPECT_FALSE(link.isOpen());
        EXPECT_EQ(fakePort.discarded, c.discarded);
        EXPECT_EQ(fakePort.discardedFirst, c.discarded) << "discarded only after the close";
        EXPECT_LT(took, 450ms);
    }
}

// What the user is told when the open fails, from the settings line or from
// the device; the status stays only zero or not.
TEST(SerialLinkOpenFailure, SaysWhyInOneLine) {
    struct Case {
        const char* settingsLine;
        OpenFailure failure;
        const char* why;
    };
    const Case cases[] = {
        {"", {}, "huelink.ini's line is not COMn:speed (such as COM3:9600): it is empty"},
        {"LPT1:9600", {}, "huelink.ini's line is not COMn:speed (such as COM3:9600): it does not begin with COM"},
        {"COM 3:9600",
         {},
         "huelink.ini's line is not COMn:speed (such as COM3:9600): no colon right after the port number"},
        {"COM3:96OO", {}, "the speed in huelink.ini is not a whole number of bits per second that fits 32 bits"},
        {"COM3:9600,8",
         {},
         "huelink.ini's line is not COMn:speed (such as COM3:9600): only a speed may follow the colon, and no comma"},
        {"COM3:0", {}, "speed 0 is refused: to a serial port it means hang up"},
        {"COM3:9600", {OpenFault::noSuchDevice, {}}, "cannot open fake3: no such device"},
        {"COM3:9600", {OpenFault::permissionDenied, {}}, "cannot open fake3: permission denied; join the group"},
        {"COM3:9600", {OpenFault::heldByAnother, {}}, "cannot open fake3: held by another program"},
        {"COM3:9600",
         {OpenFault::settingsRefused, {}},
         "cannot open fake3: the port refused the settings (9600 bit/s, 8N1)"},
        {"COM3:9600", {OpenFault::other, "Input/output error"}, "cannot open fake3: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settingsLine);
        fakePort = FakePort{};
        fakePort.openFailure = c.failure;
        SerialLink link;
        std::string why;
        EXPECT_NE(openLink(withPortSpecSuffix(c.settingsLine), "", link, &why), 0);
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(link.isOpen());
        EXPECT_NE(openLink(withPortSpecSuffix(c.settingsLine), "", link), 0) << "without a place for the reason";
    }
}

// An open that blocks in the system gives way to the link's wake-up at once,
// and so does finding the port (its comN link on a network share that
// stopped answering), which happens on the same helper; the device opened
// later is closed by that helper, not left held.
TEST(SerialLinkBlockingOpen, GivesWayToTheWakeUpAndReleasesWhatOpensLater) {
    struct Case {
        const char* name;
        bool openBlocks, lookupBlocks;
    };
    for (const Case& c : {Case{"the open blocks", true, false}, Case{"finding the port blocks", false, true}}) {
        SCOPED_TRACE(c.name);
        fakePort = FakePort{};
        blockingOpen.blocks = c.openBlocks;
        blockingOpen.lookupBlocks = c.lookupBlocks;
        blockingOpen.released = blockingOpen.returned = false;
        SerialLink link;
        link.wakeUp = makeWakeUp();
        ASSERT_NE(link.wakeUp.handle, -1);
        std::thread key([&link] {
            std::this_thread::sleep_for(200ms);
            raiseWakeUp(link.wakeUp);
        });
        auto started = SerialClock::now();
        std::string why;
        int status = openLink(portSpec, "", link, &why);
        auto took = SerialClock::now() - started;
        key.join();
        EXPECT_NE(status, 0);
        EXPECT_FALSE(link.isOpen());
        EXPECT_EQ(why, "the open of port 3 was given up: the program is ending");
        EXPECT_LT(took, 2s);

        std::unique_lock<std::mutex> hold(blockingOpen.lock);
        EXPECT_FALSE(blockingOpen.returned) << "the open was not held up";
        blockingOpen.released = true;
        blockingOpen.changed.notify_all();
        EXPECT_TRUE(blockingOpen.changed.wait_for(hold, 10s, [] { return fakePort.closed; }))
            << "the device that opened after the end was asked for is still held";
        hold.unlock();
        releaseWakeUp(link.wakeUp);
        blockingOpen.blocks = blockingOpen.lookupBlocks = false;
    }
}

// A stop and continue of the program (SIGSTOP, SIGCONT) fails an open that
// waits in the system with EINTR: the open is tried again, for as long as
// the program is not to end.
TEST(SerialLinkInterruptedOpen, IsTriedAgainUntilItComesBack) {
    fakePort = FakePort{};
    fakePort.interruptions = 2;
    SerialLink link;
    link.wakeUp = makeWakeUp();
    EXPECT_EQ(openLink(portSpec, "", link), 0);
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(fakePort.opens, 3);
    closeLink(link);
    releaseWakeUp(link.wakeUp);
}

// Asked to end before the open starts (a key while the window showed): no
// open starts, since it would raise DTR and reset the board for nothing.
TEST(SerialLinkEndingFirst, StartsNoOpen) {
    fakePort = FakePort{};
    SerialLink link;
    link.wakeUp = makeWakeUp();
    raiseWakeUp(link.wakeUp);
    std::string why;
    EXPECT_NE(openLink(portSpec, "", link, &why), 0);
    EXPECT_EQ(why, "the open of port 3 was given up: the program is ending");
    EXPECT_FALSE(link.isOpen());
    // A helper thread, had one started, reaches the fake's open within this.
    std::unique_lock<std::mutex> hold(blockingOpen.lock);
    EXPECT_FALSE(blockingOpen.changed.wait_for(hold, 500ms, [] { return fakePort.opens > 0; })) << "an open started";
    hold.unlock();
}

// ---- the device going away and coming back ------------------------------

// Passes at the program's pace from `now` on until a try of the port that
// is under way has come back; the time then.
SerialClock::time_point passUntilTried(SerialLink& link, SerialClock::time_point now) {
    tendLink(link, now);
    for (int i = 0; i < 1000 && link.retry; ++i) {
        std::this_thread::sleep_for(1ms);
        tendLink(link, now);
    }
    EXPECT_FALSE(link.retry) << "the try did not come back";
    return now;
}

const std::string goneLine =
    "fake3 went away: Input/output error; picks are not sent until it is back (plug the board in again)";

struct SerialLinkAway : ::testing::Test {
    SerialLink link;
    SerialClock::time_point start = SerialClock::now();
    void SetUp() override {
        fakePort = FakePort{};
        ASSERT_EQ(openLink(portSpec, "", link), 0);
    }
    void TearDown() override { closeLink(link); }
};

// However the device is found gone (by a write of the text, of its line
// feed, of a rest kept from before, or by the pass's look at the device), it
// is closed at once, nothing of the message is kept for the next device, and
// the user is told once; picks while it is away start no message.
TEST_F(SerialLinkAway, AGoneDeviceIsClosedAtOnceWithNothingKept) {
    struct Case {
        const char* name;
        bool restKept;         // a message cut short before, its rest kept
        std::size_t goneFrom;  // the step's first write that finds it gone
        const char* pick;      // the step: a pick, or nullptr for a pass
        bool byLook;           // found by the pass's look at the device instead
    };
    const Case cases[] = {
        {"the text's write", false, 0, "63,64,253", false},
        {"the line feed's write", false, 1, "63,64,253", false},
        {"a rest kept from before, at the next pick", true, 0, "1,2,3", false},
        {"a rest kept from before, at a pass", true, 0, nullptr, false},
        {"the pass's look at the device", true, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeLink(link);  // the fixture's, or the last case's
        fakePort = FakePort{};
        ASSERT_EQ(openLink(portSpec, "", link), 0);
        if (c.restKept) {
            fakePort.room = {3};
            sendColourMessage(link, "146,0,158");
            ASSERT_FALSE(link.kept.empty());
        }
        if (c.byLook) {
            fakePort.hungUp = "Input/output error";
            tendLink(link, start);
        } else {
            fakePort.goneOnWrite = "Input/output error";
            fakePort.goneFromWrite = fakePort.writes.size() + c.goneFrom;
            if (c.pick != nullptr)
                sendColourMessage(link, c.pick);
            else
                sendKeptBytes(link);
        }
        EXPECT_FALSE(link.isOpen());
        EXPECT_TRUE(fakePort.closed);
        EXPECT_FALSE(fakePort.discarded) << "a gone device has nothing to discard";
        EXPECT_TRUE(link.kept.empty());
        EXPECT_EQ(takeLinkNews(link), goneLine);
        EXPECT_EQ(takeLinkNews(link), "") << "said once";
        std::size_t writes = fakePort.writes.size();
        sendColourMessage(link, "7,8,9");
        sendKeptBytes(link);
        EXPECT_EQ(fakePort.writes.size(), writes) << "a pick while away wrote";
        closeLink(link);
    }
}

// The port is tried again at once, then once per interval while it stays
// away, never while a try is under way; the device that opens takes the
// next pick, whole, and nothing from before.
TEST_F(SerialLinkAway, ItIsTriedAgainAtAModestRateAndTheNextPickGoesToItWhole) {
    fakePort.room = {4};
    sendColourMessage(link, "146,0,158");
    fakePort.goneOnWrite = "Input/output error";
    sendKeptBytes(link);
    ASSERT_EQ(takeLinkNews(link), goneLine);
    fakePort.goneOnWrite.clear();
    fakePort.openFailure = {OpenFault::noSuchDevice, {}};
    int opens = fakePort.opens;

    // The loss is timed by the clock itself; the passes after it, here.
    SerialClock::time_point now = passUntilTried(link, SerialClock::now());
    EXPECT_EQ(fakePort.opens, opens + 1) << "tried at once";
    for (auto later : {100ms, 500ms, 900ms}) {
        tendLink(link, now + later);
        EXPECT_EQ(fakePort.opens, opens + 1) << "tried again after " << later.count() << " ms";
    }
    now = passUntilTried(link, now + 1000ms);
    EXPECT_EQ(fakePort.opens, opens + 2);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(takeLinkNews(link), "") << "a failed try says nothing";

    // Plugged back in, under the name that port 3 is found as now.
    fakePort.openFailure = {};
    fakePort.device = "fake3-again";
    passUntilTried(link, now + 2000ms);
    EXPECT_EQ(fakePort.opened, "fake3-again");
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(takeLinkNews(link), "fake3-again is back; picks are sent again");
    fakePort.wire.clear();
    fakePort.writes.clear();
    sendColourMessage(link, "1,2,3");
    EXPECT_EQ(fakePort.wire, "1,2,3\n");
    EXPECT_NEAR(double(fakePort.writes[0].bound.count()), 15000, 100) << "the speed of the settings line again";
}

// An ending while a try blocks in the system's open: closing gives it up at
// once, the device it opens later is closed by its helper, and once the end
// is asked for no new try starts (an open would pulse DTR for nothing).
TEST_F(SerialLinkAway, AnEndingGivesUpATryThatBlocksAndStartsNoOther) {
    link.wakeUp = makeWakeUp();
    fakePort.hungUp = "Input/output error";
    tendLink(link, start);
    fakePort.hungUp.clear();
    blockingOpen.blocks = true;
    blockingOpen.released = blockingOpen.returned = false;
    fakePort.closed = false;
    tendLink(link, start);
    ASSERT_TRUE(link.retry);
    raiseWakeUp(link.wakeUp);
    auto asked = SerialClock::now();
    closeLink(link);
    EXPECT_LT(SerialClock::now() - asked, 1s);
    EXPECT_FALSE(link.retry);

    std::unique_lock<std::mutex> hold(blockingOpen.lock);
    blockingOpen.released = true;
    blockingOpen.changed.notify_all();
    EXPECT_TRUE(blockingOpen.changed.wait_for(hold, 10s, [] { return fakePort.closed; }))
        << "the device that opened after the end was asked for is still held";
    hold.unlock();
    blockingOpen.blocks = false;

    SerialLink ending;
    ending.wakeUp = makeWakeUp();
    fakePort = FakePort{};
    ASSERT_EQ(openLink(portSpec, "", ending), 0);
    fakePort.hungUp = "Input/output error";
    tendLink(ending, start);
    raiseWakeUp(ending.wakeUp);
    int opens = fakePort.opens;
    tendLink(ending, start + 10s);
    EXPECT_EQ(fakePort.opens, opens);
    EXPECT_FALSE(ending.retry);
    closeLink(ending);
    releaseWakeUp(ending.wakeUp);
    releaseWakeUp(link.wakeUp);
}

// An open that does not block is not held up by a wake-up that stays low.
TEST(SerialLinkBlockingOpen, AnOpenThatComesBackIsTaken) {
    fakePort = FakePort{};
    SerialLink link;
    link.wakeUp = makeWakeUp();
    EXPECT_EQ(openLink(portSpec, "", link), 0);
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(fakeDeviceId(*link.device), 7);
    closeLink(link);
    releaseWakeUp(link.wakeUp);
}

}  // namespace
