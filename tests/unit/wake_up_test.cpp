// The wake-up: a latch that one thread raises and another sees and lowers,
// on the system's own object (an eventfd on Linux, an event on Windows).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/wake_up.h"

namespace {

using namespace std::chrono_literals;

struct WakeUpTest : ::testing::Test {
    WakeUp w = makeWakeUp();
    void TearDown() override { releaseWakeUp(w); }
};

TEST_F(WakeUpTest, StartsLoweredAndOnceRaisedStaysRaised) {
    ASSERT_NE(w.handle, -1);
    EXPECT_FALSE(wakeUpRaised(w));
    EXPECT_FALSE(wakeUpRaised(w));  // looking does not raise it
    raiseWakeUp(w);
    EXPECT_TRUE(wakeUpRaised(w));
    EXPECT_TRUE(wakeUpRaised(w));  // looking does not lower it either
    raiseWakeUp(w);
    EXPECT_TRUE(wakeUpRaised(w));
}

TEST_F(WakeUpTest, LoweredItWaitsForTheNextRaise) {
    raiseWakeUp(w);
    raiseWakeUp(w);
    lowerWakeUp(w);
    EXPECT_FALSE(wakeUpRaised(w));  // every raise before the lowering is gone, not one of them
    lowerWakeUp(w);                 // lowering a lowered one changes nothing
    EXPECT_FALSE(wakeUpRaised(w));
    raiseWakeUp(w);
    EXPECT_TRUE(wakeUpRaised(w));
}

TEST_F(WakeUpTest, ARaiseFromAnotherThreadIsSeen) {
    std::thread raiser([this] {
        std::this_thread::sleep_for(50ms);
        raiseWakeUp(w);
    });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!wakeUpRaised(w) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    raiser.join();
    EXPECT_TRUE(wakeUpRaised(w));
}

// The wait for either of two: the one raised ends it, whichever it is, and
// one without a handle is simply not waited on.
TEST(WakeUpWait, EndsWhenEitherOfTwoIsRaised) {
    for (int raisedOne : {0, 1}) {
        SCOPED_TRACE(raisedOne);
        WakeUp both[2] = {makeWakeUp(), makeWakeUp()};
        std::thread raiser([&both, raisedOne] {
            std::this_thread::sleep_for(50ms);
            raiseWakeUp(both[raisedOne]);
        });
        waitForWakeUp(both[0], both[1]);
        raiser.join();
        EXPECT_TRUE(wakeUpRaised(both[raisedOne]));
        EXPECT_FALSE(wakeUpRaised(both[1 - raisedOne]));
        // One without a handle is not waited on; a raised one ends the wait at once.
        waitForWakeUp(WakeUp{}, both[raisedOne]);
        for (WakeUp& w : both)
            releaseWakeUp(w);
    }
}

TEST_F(WakeUpTest, EachWakeUpIsItsOwn) {
    WakeUp other = makeWakeUp();
    raiseWakeUp(other);
    EXPECT_FALSE(wakeUpRaised(w));
    EXPECT_TRUE(wakeUpRaised(other));
    releaseWakeUp(other);
}

TEST(WakeUpWithoutHandle, IsNeverRaisedAndTakesEveryCall) {
    WakeUp none;
    raiseWakeUp(none);
    lowerWakeUp(none);
    EXPECT_FALSE(wakeUpRaised(none));
    releaseWakeUp(none);
    WakeUp released = makeWakeUp();
    releaseWakeUp(released);
    EXPECT_EQ(released.handle, -1);
    raiseWakeUp(released);  // never touches the handle given back
    lowerWakeUp(released);
    EXPECT_FALSE(wakeUpRaised(released));
}

}  // namespace
