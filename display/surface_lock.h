// The lock of the display surface, taken once by each of its operations.
// Private to the surface (display/surface.cpp, and its test): others hold it
// through SurfaceHold (display/surface.h).
#pragma once

#include <atomic>
#include <mutex>

// The surface's lock. Recursive: the surface's own operations nest, and a
// caller may hold it around a batch of operations. A nested acquisition by
// the thread that holds it only counts, inline, with no atomic
// read-modify-write and no call into the C library, so a batch of small
// operations under one hold (the field's 163,840 writePixel calls, a row at
// a time) costs little more than the work itself. That is why it is not a
// std::recursive_mutex: measured (bench/core_bench.cpp, Release), the field's
// drawing takes 561 µs and 6.55 million instructions with this lock, and
// 1,735 µs and 14.4 million with std::recursive_mutex.
class SurfaceLock {
public:
    void lock() {
        if (heldHere()) {
            ++depth;
            return;
        }
        mutex.lock();
        take();
    }
    bool try_lock() {
        if (heldHere()) {
            ++depth;
            return true;
        }
        if (!mutex.try_lock()) return false;
        take();
        return true;
    }
    void unlock() {
        if (--depth > 0) return;
        owner.store(nullptr, std::memory_order_relaxed);
        mutex.unlock();
    }

private:
    // A per-thread address names the thread: cheaper to get than its id,
    // which is a library call.
    static const void* thisThread() {
        static thread_local const char token = 0;
        return &token;
    }
    // Only this thread ever stores its own name, so reading it back means this
    // thread holds the lock; any other value, however stale, means it does not.
    bool heldHere() const { return owner.load(std::memory_order_relaxed) == thisThread(); }
    void take() {
        owner.store(thisThread(), std::memory_order_relaxed);
        depth = 1;
    }

    std::mutex mutex;
    std::atomic<const void*> owner{nullptr};
    int depth = 0;  // touched only by the holder
};
