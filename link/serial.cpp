// The serial link's operations, the same on every system: interpreting the
// port description, finding and opening the device, sending whole messages in
// bounded writes, closing. What speaks to the device is in the system's own
// file (link/serial_system.h).
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "link/port_spec.h"
#include "link/serial_system.h"
#include "link/serial_testing.h"
#include "platform/deadline.h"
#include "platform/timings.h"

// The one bound on a write, for both systems (its reasons: platform/timings.h).
std::chrono::milliseconds writeBound(std::size_t bytes, std::uint32_t speed) {
    constexpr std::uint64_t bitsPerByte = 10;  // start bit, 8 data bits, stop bit
    constexpr std::uint64_t floorMs = timings::writeBoundFloor.count();
    std::uint64_t ms = speed == 0 ? floorMs : timings::writeBoundFactor * bytes * bitsPerByte * 1000 / speed;
    return std::chrono::milliseconds(std::max<std::uint64_t>(ms, floorMs));
}

int millisecondsLeft(SerialClock::time_point deadline) { return millisecondsUntil(deadline); }

namespace {

// ---- opening -----------------------------------------------------------

std::string faultWords(const OpenFailure& failure) {
    switch (failure.fault) {
        case OpenFault::none: return "no reason given";
        case OpenFault::noSuchDevice: return "no such device";
        case OpenFault::permissionDenied: return "permission denied" + permissionAdvice();
        case OpenFault::heldByAnother: return "held by another program";
        case OpenFault::settingsRefused: return "the port refused the settings";
        case OpenFault::interrupted: return "its open was interrupted by a signal";
        case OpenFault::other: break;
    }
    return failure.detail;
}

// An open on its helper thread, shared by the helper and the caller: whoever
// lets go of it last frees it. Under `lock`, the helper either finds it
// abandoned or leaves its result and raises `done`.
struct PendingOpen {
    std::mutex lock;
    bool abandoned = false;
    SerialDevice* device = nullptr;
    OpenFailure failure;
    WakeUp done = makeWakeUp();
    ~PendingOpen() { releaseWakeUp(done); }
};

// The system's open, tried again for as long as a signal interrupts it (a
// stop and continue of the program fails a waiting open with EINTR) and
// `givenUp` says the open is still wanted.
SerialDevice* openThroughSignals(const std::string& device, std::uint32_t speed, OpenFailure& failure,
                                 const std::function<bool()>& givenUp) {
    for (;;) {
        failure = {};
        SerialDevice* opened = openSerialDevice(device, speed, failure);
        if (opened != nullptr || failure.fault != OpenFault::interrupted || givenUp()) return opened;
    }
}

void openOnHelper(const std::shared_ptr<PendingOpen>& pending, const std::string& device, std::uint32_t speed) {
    OpenFailure failure;
    SerialDevice* opened = openThroughSignals(device, speed, failure, [&pending] {
        std::lock_guard<std::mutex> hold(pending->lock);
        return pending->abandoned;
    });
    std::lock_guard<std::mutex> hold(pending->lock);
    if (pending->abandoned) {
        // The program decided to end meanwhile: it holds no port, so neither may we.
        if (opened != nullptr) closeSerialDevice(opened);
        return;
    }
    pending->device = opened;
    pending->failure = failure;
    raiseWakeUp(pending->done);
}

// openSerialDevice on a helper thread, given up when `ending` is raised
// first. nullopt when it was given up; the helper then cleans up after itself.
std::optional<SerialDevice*> openGivingWay(const std::string& device, std::uint32_t speed, const WakeUp& ending,
                                           OpenFailure& failure) {
    auto pending = std::make_shared<PendingOpen>();
    bool helped = pending->done.handle != -1;
    if (helped) {
        try {
            std::thread(openOnHelper, pending, device, speed).detach();
        } catch (const std::system_error&) {
            helped = false;
        }
    }
    // Without a thread or a wake-up to wait on, the open runs here, as it is.
    if (!helped) return openThroughSignals(device, speed, failure, [&ending] { return wakeUpRaised(ending); });
    waitForWakeUp(pending->done, ending);
    std::lock_guard<std::mutex> hold(pending->lock);
    if (!wakeUpRaised(pending->done)) {
        pending->abandoned = true;
        return std::nullopt;
    }
    failure = pending->failure;
    return pending->device;
}

// The one line that says why `device` did not open at `speed`.
std::string describeOpenFailure(const std::string& device, std::uint32_t speed, const OpenFailure& failure) {
    std::string words = faultWords(failure);
    if (failure.fault == OpenFault::settingsRefused) words += " (" + std::to_string(speed) + " bit/s, 8N1)";
    return "cannot open " + device + ": " + words;
}

}  // namespace

std::string refusedSpeed(std::uint32_t speed) {
    return speed == 0 ? "speed 0 is refused: to a serial port it means hang up" : "";
}

int openLinkDevice(const std::string& device, std::uint32_t speed, SerialLink& link, std::string* why) {
    auto say = [why](std::string text) {
        if (why != nullptr) *why = std::move(text);
        return 1;
    };
    if (device.empty()) return say("no such device");
    if (std::string refusal = refusedSpeed(speed); !refusal.empty()) return say(refusal);
    // Asked to end already (a key while the window was showing): an open now
    // would only raise DTR and reset the board for nothing.
    const std::string givenUp = "the open of " + device + " was given up: the program is ending";
    if (wakeUpRaised(link.wakeUp)) return say(givenUp);
    OpenFailure failure;
    std::optional<SerialDevice*> opened = openGivingWay(device, speed, link.wakeUp, failure);
    if (!opened) return say(givenUp);
    if (*opened == nullptr) return say(describeOpenFailure(device, speed, failure));
    link.device = *opened;
    link.speed = speed;
    link.kept.clear();
    return 0;
}

int openLink(const std::string& portSpec, const std::string& linkFolder, SerialLink& link, std::string* why) {
    std::optional<PortSettings> settings = interpretPortSpec(portSpec, why);
    if (!settings) return 1;
    std::string device = serialDevicePath(settings->portNumber, linkFolder);
    if (device.empty()) {
        if (why != nullptr) *why = "port " + std::to_string(settings->portNumber) + ": no such device";
        return 1;
    }
    return openLinkDevice(device, settings->speed, link, why);
}

namespace {

// ---- sending -----------------------------------------------------------

SerialClock::time_point deadlineFor(const SerialLink& link, std::size_t bytes) {
    return SerialClock::now() + writeBound(bytes, link.speed);
}

// Writes `bytes` until `deadline`; what the port does not take, and then
// `after` (the line feed of a text cut short), is kept. true when all went.
bool writeOrKeep(SerialLink& link, std::string_view bytes, std::string_view after, SerialClock::time_point deadline) {
    std::size_t taken = std::min(writeSerialDevice(*link.device, bytes, deadline, link.wakeUp), bytes.size());
    if (taken == bytes.size()) return true;
    link.kept = std::string(bytes.substr(taken)) + std::string(after);
    return false;
}

// Offers the kept bytes until `deadline`; true once nothing is kept.
bool sendKept(SerialLink& link, SerialClock::time_point deadline) {
    if (link.kept.empty()) return true;
    std::string kept = std::move(link.kept);
    link.kept.clear();
    return writeOrKeep(link, kept, {}, deadline);
}

// Closing waits a while for queued output to go out, then discards it.
void letOutputDrain(SerialDevice& device) {
    SerialClock::time_point deadline = SerialClock::now() + timings::closingDrain;
    while (queuedSerialOutput(device) > 0) {
        if (SerialClock::now() >= deadline) {
            discardSerialOutput(device);
            return;
        }
        std::this_thread::sleep_for(timings::drainCheck);
    }
}

}  // namespace

void sendColourMessage(SerialLink& link, std::string_view colourText) {
    if (!link.isOpen()) return;
    SerialClock::time_point textDeadline = deadlineFor(link, colourText.size());
    if (!sendKept(link, textDeadline)) return;
    if (!writeOrKeep(link, colourText, "\n", textDeadline)) return;
    writeOrKeep(link, "\n", {}, deadlineFor(link, 1));
}

void sendKeptBytes(SerialLink& link) {
    if (!link.isOpen() || link.kept.empty()) return;
    sendKept(link, SerialClock::now());
}

void closeLink(SerialLink& link) {
    if (!link.isOpen()) return;
    link.kept.clear();
    letOutputDrain(*link.device);
    closeSerialDevice(link.device);
    link.device = nullptr;
    link.speed = 0;
}
