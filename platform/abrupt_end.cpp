#include "platform/abrupt_end.h"

#include <atomic>
#include <cstdlib>

namespace {

// Plain atomics, which nothing destroys: an abrupt end may come while exit()
// runs on another thread.
constexpr int actionSlots = 4;
std::atomic<void (*)()> actions[actionSlots];

}  // namespace

void onAbruptEnd(void (*action)()) {
    for (std::atomic<void (*)()>& slot : actions) {
        void (*empty)() = nullptr;
        if (slot.compare_exchange_strong(empty, action)) return;
    }
}

void endAbruptly(int status) {
    for (std::atomic<void (*)()>& slot : actions)
        if (void (*action)() = slot.load()) action();
    std::_Exit(status);
}
