// The wake-up: a latch that one thread raises and another sees, on the
// system's own object (an eventfd on Linux, an event on Windows).
#include "platform/wake_up_testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    EXPECT_FALSE(wakeUpRaised(none));
    releaseWakeUp(none);
    WakeUp released = makeWakeUp();
    releaseWakeUp(released);
    EXPECT_EQ(released.handle, -1);
    raiseWakeUp(released);  // never touches the handle given back
    EXPECT_FALSE(wakeUpRaised(released));
}

}  // namespace
