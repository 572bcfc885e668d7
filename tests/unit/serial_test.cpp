// What the serial link does alike on every system: the bound on one write.
#include <gtest/gtest.h>

#include <climits>

#include "link/serial_system.h"

namespace {

TEST(WriteBound, ThreeTimesTheWireTimeAtLeastASecondAndNoUpperLimit) {
    struct Case {
        std::size_t bytes;
        std::uint32_t speed;
        long long expectedMs;
    };
    const Case cases[] = {
        {12, 9600, 1000},     // 37.5 ms on the wire: the second
        {12, 300, 1200},      // 400 ms on the wire
        {12, 110, 3272},      // rounded down to the millisecond
        {1, 0, 1000},         // no speed known
        {4096, 300, 409600},  // far beyond a minute: no cap cuts it short
        {1'000'000, 50, 600'000'000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeBound(c.bytes, c.speed).count(), c.expectedMs) << c.bytes << " bytes at " << c.speed;
}

// What both systems' waits are given: never below zero, never beyond an int
// (a deadline a month away at 50 bit/s), rounded up so that a wait never
// wakes just short of its deadline.
TEST(MillisecondsLeft, RoundsUpAndStaysWithinAnInt) {
    auto now = SerialClock::now();
    EXPECT_EQ(millisecondsLeft(now - std::chrono::seconds(5)), 0);
    int left = millisecondsLeft(now + std::chrono::seconds(5));
    EXPECT_GT(left, 4000);
    EXPECT_LE(left, 5000);
    EXPECT_EQ(millisecondsLeft(now + std::chrono::hours(24 * 30)), INT_MAX);
}

}  // namespace
