// Work that may block in the system for good, run so that the program need
// not wait for it once it is to end: reading a file on a network share whose
// server has gone away, or on a FUSE file system that stopped answering,
// blocks in the kernel where no key, close button or SIGTERM reaches it.
// The work runs on a helper thread of its own; the caller waits for it and
// for a wake-up (platform/wake_up.h), and once that is raised first it gives
// the work up at once and leaves the helper behind, whose result is then
// dropped whenever it comes. The process may end with the helper still
// blocked: exit takes it along.
//
// Threads: called from the thread that owns `ending`; the work runs on the
// helper, and must share nothing with the caller but what it is given.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/wake_up.h"

// What `work` returned; nullopt when `ending` was raised before it did (or
// before it started: then it never starts). Without a thread or a wake-up to
// be had, the work runs on the calling thread, as it is.
template <class Result>
std::optional<Result> runGivingWay(std::function<Result()> work, const WakeUp& ending) {
    if (wakeUpRaised(ending)) return std::nullopt;
    // Shared by the helper and the caller: whoever lets go of it last frees it.
    struct Shared {
        std::mutex lock;
        std::optional<Result> result;
        WakeUp done = makeWakeUp();
        ~Shared() { releaseWakeUp(done); }
    };
    auto shared = std::make_shared<Shared>();
    if (shared->done.handle == -1) return work();
    try {
        std::thread([shared, work] {
            Result result = work();
            std::lock_guard<std::mutex> hold(shared->lock);
            shared->result = std::move(result);
            raiseWakeUp(shared->done);
        }).detach();
    } catch (const std::system_error&) {
        return work();
    }
    waitForWakeUp(shared->done, ending);
    std::lock_guard<std::mutex> hold(shared->lock);
    return std::move(shared->result);
}
