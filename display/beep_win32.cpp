// The beep on Windows: Beep() plays the tone on the system's sound device.
// It blocks for the tone's length, so it runs on a thread of its own, started
// with the first tone.
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "display/beep.h"

struct Beeper {
    std::mutex lock;
    std::condition_variable wake;
    int pending = 0;  // tones waiting; at most one
    bool stopping = false;
    std::thread thread;
};

namespace {

void run(Beeper& b) {
    std::unique_lock guard(b.lock);
    for (;;) {
        b.wake.wait(guard, [&b] { return b.stopping || b.pending > 0; });
        if (b.stopping) return;
        --b.pending;
        guard.unlock();
        Beep(beepHz, beepMs);
        guard.lock();
    }
}

// With the lock held.
void startThread(Beeper& b) {
    try {
        b.thread = std::thread(run, std::ref(b));
    } catch (...) {
        b.pending = 0;  // no thread: silence, as with no sound device
    }
}

}  // namespace

Beeper* makeBeeper() { return new Beeper; }

void startTone(Beeper& b) {
    std::lock_guard guard(b.lock);
    if (b.pending >= 1) return;
    ++b.pending;
    if (!b.thread.joinable()) startThread(b);
    b.wake.notify_one();
}

// The beeper's thread keeps no device open between tones.
std::optional<std::chrono::steady_clock::time_point> beeperDeadline(const Beeper&) { return std::nullopt; }

void keepBeeperSchedule(Beeper&) {}

void releaseBeeper(Beeper* b) {
    if (b == nullptr) return;
    {
        std::lock_guard guard(b->lock);
        b->stopping = true;
        b->pending = 0;
    }
    b->wake.notify_one();
    if (b->thread.joinable()) b->thread.join();
    delete b;
}
