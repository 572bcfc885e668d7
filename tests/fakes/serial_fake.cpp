#include "tests/fakes/serial_fake.h"

#include <algorithm>

FakePort fakePort;
BlockingOpen blockingOpen;

// The fake's open device: which open it came from.
struct SerialDevice {
    int id;
};

int fakeDeviceId(const SerialDevice& device) { return device.id; }

std::string serialDevicePath(std::uint32_t portNumber, const std::string&) {
    std::unique_lock<std::mutex> hold(blockingOpen.lock);
    blockingOpen.changed.wait(hold, [] { return !blockingOpen.lookupBlocks || blockingOpen.released; });
    return portNumber == 3 ? fakePort.device : "fake" + std::to_string(portNumber);
}

SerialDevice* openSerialDevice(const std::string& device, std::uint32_t, OpenFailure& failure) {
    {
        // Notified under the lock: once the test sees the change it may end,
        // and the condition with it.
        std::unique_lock<std::mutex> hold(blockingOpen.lock);
        ++fakePort.opens;
        fakePort.opened = device;
        blockingOpen.changed.notify_all();
        blockingOpen.changed.wait(hold, [] { return !blockingOpen.blocks || blockingOpen.released; });
        blockingOpen.returned = true;
        blockingOpen.changed.notify_all();
        if (fakePort.interruptions > 0) {
            --fakePort.interruptions;
            failure = {OpenFault::interrupted, {}};
            return nullptr;
        }
    }
    if (fakePort.openFailure.fault == OpenFault::none) return new SerialDevice{7};
    failure = fakePort.openFailure;
    return nullptr;
}

std::string permissionAdvice() { return "; join the group"; }

std::size_t writeSerialDevice(SerialDevice&, std::string_view bytes, SerialClock::time_point deadline,
                              const WakeUp& giveWay, std::string& gone) {
    auto bound = std::chrono::round<std::chrono::milliseconds>(deadline - SerialClock::now());
    fakePort.writes.push_back({std::string(bytes), bound, giveWay.handle});
    if (!fakePort.goneOnWrite.empty() && fakePort.writes.size() > fakePort.goneFromWrite) {
        gone = fakePort.goneOnWrite;
        return 0;
    }
    std::size_t taken = bytes.size();
    if (!fakePort.room.empty()) {
        taken = std::min(taken, fakePort.room.front());
        fakePort.room.pop_front();
    }
    fakePort.wire += bytes.substr(0, taken);
    return taken;
}

std::string serialDeviceGone(SerialDevice&) { return fakePort.hungUp; }

std::size_t queuedSerialOutput(SerialDevice&) {
    std::size_t left = fakePort.queued;
    fakePort.queued -= std::min<std::size_t>(fakePort.queued, fakePort.drainsPerCheck);
    return left;
}

void discardSerialOutput(SerialDevice&) {
    fakePort.discarded = true;
    fakePort.discardedFirst = !fakePort.closed;
    fakePort.queued = 0;
}

void closeSerialDevice(SerialDevice* device) {
    delete device;
    std::lock_guard<std::mutex> hold(blockingOpen.lock);
    fakePort.closed = true;
    blockingOpen.changed.notify_all();
}

// The fake marks nothing that could outlive a test.
void releasePortsInHaste() {}
