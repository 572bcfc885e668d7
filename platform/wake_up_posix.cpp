// The wake-up on Linux: an eventfd, which poll() sees as readable from the
// first raise on, until lowerWakeUp reads its count back.
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/wake_up.h"

WakeUp makeWakeUp() {
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return {fd < 0 ? -1 : fd};
}

void raiseWakeUp(const WakeUp& w) {
    if (w.handle < 0) return;
    std::uint64_t one = 1;
    // Non-blocking: a count at its limit refuses the add, and is raised already.
    [[maybe_unused]] auto n = write(static_cast<int>(w.handle), &one, sizeof one);
}

// Reading an eventfd takes its whole count and sets it to zero; raises that
// come later count anew.
void lowerWakeUp(const WakeUp& w) {
    if (w.handle < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = read(static_cast<int>(w.handle), &count, sizeof count);  // non-blocking
}

bool wakeUpRaised(const WakeUp& w) {
    if (w.handle < 0) return false;
    pollfd p{static_cast<int>(w.handle), POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

void waitForWakeUp(const WakeUp& a, const WakeUp& b) {
    // A negative descriptor (no handle) is ignored by poll.
    pollfd p[2] = {{static_cast<int>(a.handle), POLLIN, 0}, {static_cast<int>(b.handle), POLLIN, 0}};
    while (poll(p, 2, -1) < 0 && errno == EINTR) {}
}

void releaseWakeUp(WakeUp& w) {
    if (w.handle >= 0) close(static_cast<int>(w.handle));
    w.handle = -1;
}
