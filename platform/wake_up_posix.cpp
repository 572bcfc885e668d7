// The wake-up on Linux: an eventfd, which poll() sees as readable from the
// first raise on, since nothing ever reads its count back.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/wake_up.h"
#include "platform/wake_up_testing.h"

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

bool wakeUpRaised(const WakeUp& w) {
    if (w.handle < 0) return false;
    pollfd p{static_cast<int>(w.handle), POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

void releaseWakeUp(WakeUp& w) {
    if (w.handle >= 0) close(static_cast<int>(w.handle));
    w.handle = -1;
}
