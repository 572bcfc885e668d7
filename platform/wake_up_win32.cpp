// The wake-up on Windows: a manual-reset event, which stays signalled from
// the first raise on until it is lowered.
#include <windows.h>

#include <initializer_list>

#include "platform/wake_up.h"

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

void lowerWakeUp(const WakeUp& w) {
    if (w.handle != -1) ResetEvent(eventOf(w));
}

bool wakeUpRaised(const WakeUp& w) { return w.handle != -1 && WaitForSingleObject(eventOf(w), 0) == WAIT_OBJECT_0; }

void waitForWakeUp(const WakeUp& a, const WakeUp& b) {
    HANDLE events[2];
    DWORD count = 0;
    for (const WakeUp* w : {&a, &b})
        if (w->handle != -1) events[count++] = eventOf(*w);
    if (count > 0) WaitForMultipleObjects(count, events, FALSE, INFINITE);
}

void releaseWakeUp(WakeUp& w) {
    if (w.handle != -1) CloseHandle(eventOf(w));
    w.handle = -1;
}
