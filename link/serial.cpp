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

}  // namespace

// An open on its helper thread, shared by the helper and the caller: whoever
// lets go of it last frees it. Under `lock`, the helper either finds it
// abandoned or leaves its result and raises `done`.
struct PendingOpen {
    std::mutex lock;
    bool abandoned = false;
    std::string deviceName;  // the device tried, as given or as found by the helper
    SerialDevice* device = nullptr;
    OpenFailure failure;
    WakeUp done = makeWakeUp();
    ~PendingOpen() { releaseWakeUp(done); }
};

namespace {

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

// Which device to open: `device` when given, otherwise port `portNumber` as
// it is found now (its comN link in `linkFolder` followed afresh, or the
// ports counted again).
struct OpenRequest {
    std::string device;
    std::uint32_t portNumber = 0;
    std::string linkFolder;
    std::uint32_t speed = 0;
};

void openOnHelper(const std::shared_ptr<PendingOpen>& pending, const OpenRequest& request) {
    std::string device =
        request.device.empty() ? serialDevicePath(request.portNumber, request.linkFolder) : request.device;
    OpenFailure failure{OpenFault::noSuchDevice, {}};
    SerialDevice* opened = device.empty() ? nullptr : openThroughSignals(device, request.speed, failure, [&pending] {
        std::lock_guard<std::mutex> hold(pending->lock);
        return pending->abandoned;
    });
    std::lock_guard<std::mutex> hold(pending->lock);
    if (pending->abandoned) {
        // The program decided to end meanwhile: it holds no port, so neither may we.
        if (opened != nullptr) closeSerialDevice(opened);
        return;
    }
    pending->deviceName = device;
    pending->device = opened;
    pending->failure = failure;
    raiseWakeUp(pending->done);
}

// The open of `request` started on a helper thread; nullptr when there is no
// thread or no wake-up to be had.
std::shared_ptr<PendingOpen> startOpen(const OpenRequest& request) {
    auto pending = std::make_shared<PendingOpen>();
    if (pending->done.handle == -1) return nullptr;
    try {
        std::thread(openOnHelper, pending, request).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return pending;
}

// Whether the helper has finished (under the lock, as it leaves its result).
bool finished(PendingOpen& pending) {
    std::lock_guard<std::mutex> hold(pending.lock);
    return wakeUpRaised(pending.done);
}

// Lets go of an open that is no longer wanted: a device it opened is closed,
// now or by the helper once its open returns.
void abandon(PendingOpen& pending) {
    std::lock_guard<std::mutex> hold(pending.lock);
    if (!wakeUpRaised(pending.done)) {
        pending.abandoned = true;
    } else if (pending.device != nullptr) {
        closeSerialDevice(pending.device);
        pending.device = nullptr;
    }
}

// The open of `request` on a helper thread, given up when `ending` is raised
// first; the device it found goes to `device`. nullopt when it was given up;
// the helper then cleans up after itself.
std::optional<SerialDevice*> openGivingWay(const OpenRequest& request, const WakeUp& ending, std::string& device,
                                           OpenFailure& failure) {
    std::shared_ptr<PendingOpen> pending = startOpen(request);
    // Without a thread or a wake-up to wait on, the open runs here, as it is.
    if (!pending) {
        device = request.device.empty() ? serialDevicePath(request.portNumber, request.linkFolder) : request.device;
        failure = {OpenFault::noSuchDevice, {}};
        if (device.empty()) return nullptr;
        return openThroughSignals(device, request.speed, failure, [&ending] { return wakeUpRaised(ending); });
    }
    waitForWakeUp(pending->done, ending);
    std::lock_guard<std::mutex> hold(pending->lock);
    if (!wakeUpRaised(pending->done)) {
        pending->abandoned = true;
        return std::nullopt;
    }
    device = pending->deviceName;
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

namespace {

// Opens what `request` names, on a helper that gives way to an ending. A
// port given by its number is found there too: its comN link lies in the
// settings folder, which may be a network share that has stopped answering.
int openRequested(const OpenRequest& request, SerialLink& link, std::string* why) {
    auto say = [why](std::string text) {
        if (why != nullptr) *why = std::move(text);
        return 1;
    };
    if (std::string refusal = refusedSpeed(request.speed); !refusal.empty()) return say(refusal);
    const std::string named = request.device.empty() ? "port " + std::to_string(request.portNumber) : request.device;
    // Asked to end already (a key while the window was showing): an open now
    // would only raise DTR and reset the board for nothing.
    const std::string givenUp = "the open of " + named + " was given up: the program is ending";
    if (wakeUpRaised(link.wakeUp)) return say(givenUp);
    std::string device;
    OpenFailure failure;
    std::optional<SerialDevice*> opened = openGivingWay(request, link.wakeUp, device, failure);
    if (!opened) return say(givenUp);
    if (device.empty()) return say(named + ": no such device");
    if (*opened == nullptr) return say(describeOpenFailure(device, request.speed, failure));
    link.device = *opened;
    link.speed = request.speed;
    link.kept.clear();
    link.deviceName = device;
    link.wantedSpeed = request.speed;
    link.portNumber = request.portNumber;
    link.linkFolder = request.linkFolder;
    return 0;
}

}  // namespace

int openLinkDevice(const std::string& device, std::uint32_t speed, SerialLink& link, std::string* why) {
    if (device.empty()) {
        if (why != nullptr) *why = "no such device";
        return 1;
    }
    return openRequested({device, 0, {}, speed}, link, why);
}

int openLink(const std::string& portSpec, const std::string& linkFolder, SerialLink& link, std::string* why) {
    std::optional<PortSettings> settings = interpretPortSpec(portSpec, why);
    if (!settings) return 1;
    return openRequested({"", settings->portNumber, linkFolder, settings->speed}, link, why);
}

namespace {

// ---- sending -----------------------------------------------------------

SerialClock::time_point deadlineFor(const SerialLink& link, std::size_t bytes) {
    return SerialClock::now() + writeBound(bytes, link.speed);
}

// ---- the device going and coming back ----------------------------------

// The open device has gone: closed at once (on Linux a ttyACM or ttyUSB
// held open keeps its name, and the board plugged back in would get the next
// one), nothing kept of a message for it, and tried again from now on.
void lose(SerialLink& link, const std::string& why, SerialClock::time_point now) {
    closeSerialDevice(link.device);
    link.device = nullptr;
    link.speed = 0;
    link.kept.clear();
    link.away = true;
    link.nextTry = now;
    link.news =
        link.deviceName + " went away: " + why + "; picks are not sent until it is back (plug the board in again)";
}

// A try that has finished: the device opened, configured as at the start,
// or the next try after the interval.
void takeTry(SerialLink& link, SerialClock::time_point now) {
    std::shared_ptr<PendingOpen> pending = std::move(link.retry);
    link.retry.reset();
    std::lock_guard<std::mutex> hold(pending->lock);
    if (pending->device == nullptr) {
        link.nextTry = now + timings::reopenInterval;
        return;
    }
    link.device = pending->device;
    pending->device = nullptr;
    link.speed = link.wantedSpeed;
    link.kept.clear();
    link.deviceName = pending->deviceName;
    link.away = false;
    link.news = link.deviceName + " is back; picks are sent again";
}

void tryAgain(SerialLink& link, SerialClock::time_point now) {
    if (link.retry) {
        if (finished(*link.retry)) takeTry(link, now);
        return;
    }
    // No new try once the program is to end: it would only pulse DTR.
    if (now < link.nextTry || wakeUpRaised(link.wakeUp)) return;
    link.nextTry = now + timings::reopenInterval;
    OpenRequest request{link.portNumber == 0 ? link.deviceName : std::string(), link.portNumber, link.linkFolder,
                        link.wantedSpeed};
    link.retry = startOpen(request);
}

// Writes `bytes` until `deadline`; what the port does not take, and then
// `after` (the line feed of a text cut short), is kept. true when all went.
// A device that the write finds gone is let go of, and nothing is kept.
bool writeOrKeep(SerialLink& link, std::string_view bytes, std::string_view after, SerialClock::time_point deadline) {
    std::string gone;
    std::size_t taken = std::min(writeSerialDevice(*link.device, bytes, deadline, link.wakeUp, gone), bytes.size());
    if (!gone.empty()) {
        lose(link, gone, SerialClock::now());
        return false;
    }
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

void tendLink(SerialLink& link, SerialClock::time_point now) {
    if (link.isOpen()) {
        if (std::string why = serialDeviceGone(*link.device); !why.empty()) lose(link, why, now);
    } else if (link.away) {
        tryAgain(link, now);
    }
}

std::string takeLinkNews(SerialLink& link) {
    std::string news = std::move(link.news);
    link.news.clear();
    return news;
}

void closeLink(SerialLink& link) {
    if (link.retry) {
        abandon(*link.retry);
        link.retry.reset();
    }
    link.away = false;
    if (!link.isOpen()) return;
    link.kept.clear();
    letOutputDrain(*link.device);
    closeSerialDevice(link.device);
    link.device = nullptr;
    link.speed = 0;
}
