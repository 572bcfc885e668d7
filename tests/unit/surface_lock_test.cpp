#include "display/surface_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "display/surface.h"
#include "display/window_system.h"

namespace {

// The holder's nested acquisitions only count: the lock is free again only
// after the outermost release, and another thread stays out until then.
TEST(SurfaceLock, NestedHoldKeepsOtherThreadsOutUntilTheOutermostRelease) {
    SurfaceLock lock;
    auto otherGetsIt = [&lock] {
        bool got = false;
        std::thread([&] {
            got = lock.try_lock();
            if (got) lock.unlock();
        }).join();
        return got;
    };
    lock.lock();
    ASSERT_TRUE(lock.try_lock());  // nested, by the holder
    lock.lock();
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(otherGetsIt());  // one acquisition is still held
    lock.unlock();
    EXPECT_TRUE(otherGetsIt());
}

// Threads taking it nested, as a surface operation inside a held batch
// does, never overlap (a ThreadSanitizer build also sees every handover).
TEST(SurfaceLock, ExcludesOtherThreadsAcrossNestedAcquisitions) {
    SurfaceLock lock;
    long counter = 0;
    constexpr int threads = 4, rounds = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                std::lock_guard outer(lock);
                std::lock_guard inner(lock);
                long seen = counter;
                std::this_thread::yield();  // widen the window a broken lock would leave open
                counter = seen + 1;
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(counter, long(threads) * rounds);
}

// A batch under SurfaceHold is one acquisition: another thread's operation
// (the display thread's, in the program) waits until the hold ends, while
// the holder's own operations go through.
TEST(SurfaceHold, KeepsOtherThreadsOutUntilItEnds) {
    auto s = std::make_unique<DisplaySurface>();  // 640 KiB: off the stack
    resetSurface(*s);
    std::atomic<bool> otherWrote{false};
    std::thread other;
    {
        SurfaceHold hold(*s);
        other = std::thread([&] {
            writePixel(*s, 1, 1, 0xFF0000FF);
            otherWrote = true;
        });
        writePixel(*s, 0, 0, 0xFF00FF00);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(otherWrote);
        EXPECT_EQ(readPixel(*s, 1, 1), blackPixel);
    }
    other.join();
    EXPECT_TRUE(otherWrote);
    EXPECT_EQ(readPixel(*s, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(readPixel(*s, 1, 1), 0xFF0000FFu);
}

}  // namespace
