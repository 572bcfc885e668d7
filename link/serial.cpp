// The serial link's operations, the same on every system: interpreting the
// port spec, finding and opening the device, sending a message as two
// bounded writes, closing. What speaks to the device is in the system's own
// file (link/serial_system.h).
#include <algorithm>
#include <optional>
#include <thread>

#include "link/port_spec.h"
#include "link/serial_system.h"
#include "link/serial_testing.h"
#include "platform/timings.h"

// The one bound on a write, for both systems (its reasons: platform/timings.h).
std::chrono::milliseconds writeBound(std::size_t bytes, std::uint32_t speed) {
    constexpr std::uint64_t bitsPerByte = 10;  // start bit, 8 data bits, stop bit
    constexpr std::uint64_t floorMs = timings::writeBoundFloor.count();
    std::uint64_t ms = speed == 0 ? floorMs : timings::writeBoundFactor * bytes * bitsPerByte * 1000 / speed;
    return std::chrono::milliseconds(std::max<std::uint64_t>(ms, floorMs));
}

std::chrono::milliseconds timeLeft(SerialClock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SerialClock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

int openLinkDevice(const std::string& device, std::uint32_t speed, SerialLink& link) {
    if (device.empty()) return 1;
    std::intptr_t handle = openSerialDevice(device, speed);
    if (handle == -1) return 1;
    link.handle = handle;
    link.speed = speed;
    return 0;
}

int openLink(const std::string& portSpec, const std::string& linkFolder, SerialLink& link) {
    std::optional<PortSettings> settings = interpretPortSpec(portSpec);
    if (!settings) return 1;
    return openLinkDevice(serialDevicePath(settings->portNumber, linkFolder), settings->speed, link);
}

namespace {

// Closing waits this long for queued output to go out, then discards it.
constexpr auto closingDrainBound = timings::closingDrain;
constexpr auto drainCheckInterval = std::chrono::milliseconds(10);

void boundedWrite(const SerialLink& link, std::string_view bytes) {
    writeSerialDevice(link.handle, bytes, SerialClock::now() + writeBound(bytes.size(), link.speed), link.wakeUp);
}

void letOutputDrain(std::intptr_t handle) {
    SerialClock::time_point deadline = SerialClock::now() + closingDrainBound;
    while (queuedSerialOutput(handle) > 0) {
        if (SerialClock::now() >= deadline) {
            discardSerialOutput(handle);
            return;
        }
        std::this_thread::sleep_for(drainCheckInterval);
    }
}

}  // namespace

void sendColourMessage(SerialLink& link, std::string_view colourText) {
    if (!link.isOpen()) return;
    boundedWrite(link, colourText);
    boundedWrite(link, "\n");
}

void closeLink(SerialLink& link) {
    if (!link.isOpen()) return;
    letOutputDrain(link.handle);
    closeSerialDevice(link.handle);
    link.handle = -1;
    link.speed = 0;
}
