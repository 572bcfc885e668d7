#include "display/surface_lock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

}  // namespace
