// The display thread, whatever the window system (display/window_system.h).
// It owns the window from start to stop: it makes the window, waits for
// events and hands them to the surface, and presents what copyChanged()
// hands it.
//
// Waking: the thread sleeps in the window system's wait for as long as there
// is nothing to do, so an idle window costs no CPU. Other threads never touch
// the window: they set an atomic request flag (pixels changed, beep, stop)
// and wake the thread, which reads the flags whenever it wakes. A wait has a
// deadline only while a presentation is scheduled: changes are presented at
// most every 10 ms, so a long drawing is coalesced into few updates.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "display/surface_state.h"
#include "display/window.h"
#include "display/window_system.h"

using Clock = DisplayClock;

struct DisplayThread {
    DisplaySurface* surface = nullptr;
    std::string title;
    std::thread thread;

    // Start-up handshake: the thread reports once whether the window is ready.
    std::mutex startLock;
    std::condition_variable startSignal;
    bool startDone = false;
    std::string startFailure;  // empty on success

    // Requests from other threads, read by the display thread when it wakes.
    std::atomic<SystemWindow*> window{nullptr};  // set while wake-ups reach the thread
    std::atomic<bool> changePending{false};
    std::atomic<int> beepsPending{0};
    std::atomic<bool> stopRequested{false};
    // Held while the stop request wakes the window and while the thread lets
    // go of it, so that the window is never woken as it is destroyed.
    std::mutex stopLock;

    // Owned by the display thread.
    std::optional<Clock::time_point> presentDue;
    Clock::time_point lastPresent;
};

namespace {

constexpr auto presentInterval = std::chrono::milliseconds(10);

// Safe from any thread while the display is open.
void wakeDisplay(DisplayThread& d) {
    // Not started yet: the thread looks at the flags before it first sleeps.
    if (SystemWindow* w = d.window.load()) wakeWindow(*w);
}

void reportStart(DisplayThread& d, std::string failure) {
    std::lock_guard guard(d.startLock);
    d.startFailure = std::move(failure);
    d.startDone = true;
    d.startSignal.notify_all();
}

// ---- presentation -----------------------------------------------------------

// Copies the changed pixels (or all) into the window's image and shows that
// rectangle. The surface's lock is held only inside copyChanged.
void present(DisplayThread& d, SystemWindow& w, bool whole) {
    d.lastPresent = Clock::now();
    d.presentDue.reset();
    WindowImage image = windowImage(w);
    if (image.pixels == nullptr) return;
    PixelRect r = copyChanged(*d.surface, image.pixels, image.pitch, whole);
    if (!r.empty()) showRect(w, r);
}

// A change was reported: present at once if the last presentation is at least
// 10 ms old, else when it is, taking along whatever changes in between.
void schedulePresent(DisplayThread& d) {
    if (!d.presentDue) d.presentDue = std::max(Clock::now(), d.lastPresent + presentInterval);
}

// ---- the thread ---------------------------------------------------------------

// Takes up what other threads asked for, and presents when that has fallen due.
void answerRequests(DisplayThread& d, SystemWindow& w) {
    if (d.changePending.exchange(false)) schedulePresent(d);
    for (int n = d.beepsPending.exchange(0); n > 0; --n)
        startBeep(w);
    if (d.presentDue && *d.presentDue <= Clock::now()) present(d, w, false);
}

void runDisplay(DisplayThread& d) {
    std::string failure;
    SystemWindow* w = startWindow(d, *d.surface, d.title, failure);
    if (w == nullptr) {
        reportStart(d, failure);
        return;
    }
    present(d, *w, true);
    d.window = w;  // from here on wake-ups reach us; flags set before are seen below
    reportStart(d, "");
    for (;;) {
        answerRequests(d, *w);
        if (d.stopRequested) break;
        waitForEvents(*w, d.presentDue);
    }
    {
        std::lock_guard guard(d.stopLock);
        d.window = nullptr;
    }
    stopWindow(w);
}

// ---- hooks ----------------------------------------------------------------

DisplayHooks hooksFor(DisplayThread& d) {
    DisplayHooks hooks;
    hooks.sleepMs = sleepMilliseconds;
    hooks.beep = [&d] {
        d.beepsPending.fetch_add(1);
        wakeDisplay(d);
    };
    hooks.pixelsChanged = [&d] {
        if (!d.changePending.exchange(true)) wakeDisplay(d);
    };
    return hooks;
}

// Without a window the surface can still pause.
DisplayHooks closedHooks() {
    DisplayHooks hooks;
    hooks.sleepMs = sleepMilliseconds;
    return hooks;
}

// Used by the thread that opens and closes. Xlib ends the process with exit()
// from the display thread when the X server goes away; static destructors
// then run while the thread still exists, and destroying a joinable
// std::thread would abort instead of exiting, so this is a plain pointer.
DisplayThread* openedDisplay = nullptr;

// Starts the display thread and waits for its verdict; "" when the window is up.
std::string startDisplay(DisplayThread& d) {
    try {
        d.thread = std::thread(runDisplay, std::ref(d));
    } catch (const std::exception& e) {
        return std::string("cannot start the display thread: ") + e.what();
    }
    std::unique_lock guard(d.startLock);
    d.startSignal.wait(guard, [&d] { return d.startDone; });
    return d.startFailure;
}

}  // namespace

void presentWholeImage(DisplayThread& thread, SystemWindow& window) { present(thread, window, true); }

int openDisplay(DisplaySurface& s, const std::string& title, std::string& why) {
    if (openedDisplay) {
        why = "the display is already open";
        return 1;
    }
    auto d = std::make_unique<DisplayThread>();
    d->surface = &s;
    d->title = title;
    {
        // Before the thread starts, so the first focus and pointer events it
        // delivers are not wiped out by the reset.
        std::lock_guard guard(s.lock);
        resetSurface(s);
        s.hooks = hooksFor(*d);
    }
    std::string failure = startDisplay(*d);
    if (!failure.empty()) {
        setHooks(s, closedHooks());
        if (d->thread.joinable()) d->thread.join();
        why = failure;
        return 1;
    }
    openedDisplay = d.release();
    return 0;
}

void closeDisplay(DisplaySurface& s) {
    if (!openedDisplay) return;
    setHooks(s, closedHooks());  // nothing may wake a thread that is going away
    DisplayThread& d = *openedDisplay;
    {
        std::lock_guard guard(d.stopLock);
        d.stopRequested = true;
        if (SystemWindow* w = d.window.load()) wakeWindowToStop(*w);
    }
    d.thread.join();
    delete openedDisplay;
    openedDisplay = nullptr;
}
