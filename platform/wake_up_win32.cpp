// The wake-up on Windows: a manual-reset event, which stays signalled from
// the first raise on.
#include <windows.h>

#include "platform/wake_up.h"
#include "platform/wake_up_testing.h"

namespace {

HANDLE eventOf(const WakeUp& w) { return reinterpret_cast<HANDLE>(w.handle); }

}  // namespace

WakeUp makeWakeUp() {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return {event == nullptr ? -1 : reinterpret_cast<std::intptr_t>(event)};
}

void raiseWakeUp(const WakeUp& w) {
    if (w.handle != -1) SetEvent(eventOf(w));
}

bool wakeUpRaised(const WakeUp& w) { return w.handle != -1 && WaitForSingleObject(eventOf(w), 0) == WAIT_OBJECT_0; }

void releaseWakeUp(WakeUp& w) {
    if (w.handle != -1) CloseHandle(eventOf(w));
    w.handle = -1;
}
