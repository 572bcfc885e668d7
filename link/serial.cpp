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

// The one bound on a write, for both systems. Three times the bytes' time on
// the wire lets the driver and the board fall behind without a byte being
// given up on; the second at least keeps a short message at a high speed from
// being dropped over a moment's scheduling delay. There is no upper limit: a
// cap would cut short bytes that a slow line could still carry.
std::chrono::milliseconds writeBound(std::size_t bytes, std::uint32_t speed) {
    constexpr std::uint64_t bitsPerByte = 10;  // start bit, 8 data bits, stop bit
    std::uint64_t ms = speed == 0 ? 1000 : 3ull * bytes * bitsPerByte * 1000 / speed;
    return std::chrono::milliseconds(std::max<std::uint64_t>(ms, 1000));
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

// How long closing waits for queued output to go out. The system's own close
// waits for it too, for up to 30 s on a Linux UART or USB adapter whose board
// has stopped taking bytes; the program is ending, so what has not gone out
// by then is discarded instead, and the end comes within half a second.
constexpr auto closingDrainBound = std::chrono::milliseconds(250);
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
