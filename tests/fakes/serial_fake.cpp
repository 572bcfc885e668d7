#include "tests/fakes/serial_fake.h"

#include <algorithm>

FakePort fakePort;
BlockingOpen blockingOpen;

std::string serialDevicePath(std::uint32_t portNumber, const std::string&) {
    return "fake" + std::to_string(portNumber);
}

std::intptr_t openSerialDevice(const std::string&, std::uint32_t, OpenFailure& failure) {
    {
        // Notified under the lock: once the test sees the change it may end,
        // and the condition with it.
        std::unique_lock<std::mutex> hold(blockingOpen.lock);
        blockingOpen.changed.wait(hold, [] { return !blockingOpen.blocks || blockingOpen.released; });
        blockingOpen.returned = true;
        blockingOpen.changed.notify_all();
    }
    if (fakePort.openFailure.fault == OpenFault::none) return 7;
    failure = fakePort.openFailure;
    return -1;
}

std::string permissionAdvice() { return "; join the group"; }

std::size_t writeSerialDevice(std::intptr_t, std::string_view bytes, SerialClock::time_point deadline,
                              const WakeUp& giveWay) {
    auto bound = std::chrono::round<std::chrono::milliseconds>(deadline - SerialClock::now());
    fakePort.writes.push_back({std::string(bytes), bound, giveWay.handle});
    std::size_t taken = bytes.size();
    if (!fakePort.room.empty()) {
        taken = std::min(taken, fakePort.room.front());
        fakePort.room.pop_front();
    }
    fakePort.wire += bytes.substr(0, taken);
    return taken;
}

std::size_t queuedSerialOutput(std::intptr_t) {
    std::size_t left = fakePort.queued;
    fakePort.queued -= std::min<std::size_t>(fakePort.queued, fakePort.drainsPerCheck);
    return left;
}

void discardSerialOutput(std::intptr_t) {
    fakePort.discarded = true;
    fakePort.discardedFirst = !fakePort.closed;
    fakePort.queued = 0;
}

void closeSerialDevice(std::intptr_t) {
    std::lock_guard<std::mutex> hold(blockingOpen.lock);
    fakePort.closed = true;
    blockingOpen.changed.notify_all();
}
