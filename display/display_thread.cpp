// The display thread, whatever the window system (display/window_system.h).
// It owns the window from start to stop: it makes the window, waits for
// events and hands them to the surface, and presents what copyChanged()
// hands it.
//
// Waking: the thread sleeps in the window system's wait for as long as there
// is nothing to do, so an idle window costs no CPU. Other threads never touch
// the window: they set an atomic request flag (pixels changed, beep, stop)
// and wake the thread, which reads the flags whenever it wakes. A wait has a
// time-out only while a presentation is scheduled or the window system has a
// deadline of its own: changes are presented at most every 10 ms, so a long
// drawing is coalesced into few updates.
//
// The window system reports what happens to the window (activation, hiding,
// exposure); what follows from that is decided here, the same for every
// system.
//
// Start and stop are bounded by what the program can count on. Opening waits
// for the window to exist, and only a little while for it to be shown: a
// window manager may show it late (started minimised, on another desktop) or
// never, and the port must open and the field be drawn all the same. Closing
// waits a little while for the thread to end; a thread still held in a wait
// of the window system's own (showing a window that is never shown) is left
// to end by itself, so that the program can always end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "display/surface.h"
#include "display/window_system.h"
#include "platform/deadline.h"
#include "platform/timings.h"

using Clock = DisplayClock;

struct DisplayThread {
    DisplaySurface* surface = nullptr;
    std::string title;
    RgbaImage icon;
    std::thread thread;

    // The thread's reports: whether the window exists, then that it is shown,
    // and at last that the thread is done; and whether the thread that
    // closes has given up waiting for that.
    std::mutex stateLock;
    std::condition_variable stateChanged;
    bool startDone = false;
    std::string startFailure;  // empty on success
    bool shown = false;
    bool ended = false;
    bool abandoned = false;  // then the thread deletes this when it ends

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

using timings::presentInterval;
using timings::showWait;
using timings::stopWait;

// Safe from any thread while the display is open.
void wakeDisplay(DisplayThread& d) {
    // Not started yet: the thread looks at the flags before it first sleeps.
    if (SystemWindow* w = d.window.load()) wakeWindow(*w);
}

template <class Change>
void report(DisplayThread& d, Change change) {
    std::lock_guard guard(d.stateLock);
    change();
    d.stateChanged.notify_all();
}

// ---- presentation -----------------------------------------------------------

enum class PresentWhat { changes, wholeImage };

// Copies the changed pixels (or all) into the window's image and shows that
// rectangle. The surface's lock is held only inside copyChanged.
void present(DisplayThread& d, SystemWindow& w, PresentWhat what) {
    d.lastPresent = Clock::now();
    d.presentDue.reset();
    WindowImage image = windowImage(w);
    if (image.pixels == nullptr) return;
    PixelRect r = copyChanged(*d.surface, image.pixels, image.pitch, what == PresentWhat::wholeImage);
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
    if (d.presentDue && *d.presentDue <= Clock::now()) present(d, w, PresentWhat::changes);
}

// The wait's time-out until the earlier of the two deadlines (at most
// longestWait, platform/timings.h); noTimeout when there is neither.
int waitTimeout(std::optional<Clock::time_point> a, std::optional<Clock::time_point> b) {
    if (!a || (b && *b < *a)) a = b;
    if (!a) return noTimeout;
    return millisecondsUntil(*a, timings::longestWait);
}

void serveWindow(DisplayThread& d, SystemWindow& w) {
    for (;;) {
        answerRequests(d, w);
        if (d.stopRequested) return;
        waitForEvents(w, waitTimeout(d.presentDue, windowDeadline(w)));
    }
}

// The thread's last step. A thread the closing side has given up on owns `d`
// from then on.
void finishDisplay(DisplayThread& d) {
    std::unique_lock guard(d.stateLock);
    if (!d.abandoned) {
        d.ended = true;
        d.stateChanged.notify_all();
        return;
    }
    guard.unlock();
    delete &d;
}

void runDisplay(DisplayThread& d) {
    std::string failure;
    SystemWindow* w = startWindow(d, *d.surface, d.title, failure);
    if (w == nullptr) {
        report(d, [&] {
            d.startFailure = failure;
            d.startDone = true;
        });
        return;  // openDisplay joins at once
    }
    present(d, *w, PresentWhat::wholeImage);
    d.window = w;  // from here on wake-ups reach us; flags set before are seen below
    report(d, [&] { d.startDone = true; });
    showWindow(*w);
    report(d, [&] { d.shown = true; });
    // A stop that came while the window was being shown may have given up on
    // this thread, and the surface may be gone: then it is not touched again.
    if (!d.stopRequested) serveWindow(d, *w);
    {
        std::lock_guard guard(d.stopLock);
        d.window = nullptr;
    }
    stopWindow(w);
    finishDisplay(d);
}

// ---- hooks ----------------------------------------------------------------

DisplayHooks hooksFor(DisplayThread& d) {
    DisplayHooks hooks;
    hooks.sleepMs = sleepMilliseconds;
    hooks.beep = [&d] {
        if (d.beepsPending.fetch_add(1) == 0) wakeDisplay(d);  // a burst of BEL bytes wakes it once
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

// Starts the display thread and waits for its verdict; "" when the window
// exists. Then gives the window a little while to be shown, and goes on
// whether it is or not.
std::string startDisplay(DisplayThread& d) {
    try {
        d.thread = std::thread(runDisplay, std::ref(d));
    } catch (const std::exception& e) {
        return std::string("cannot start the display thread: ") + e.what();
    }
    std::unique_lock guard(d.stateLock);
    d.stateChanged.wait(guard, [&d] { return d.startDone; });
    if (d.startFailure.empty()) d.stateChanged.wait_for(guard, showWait, [&d] { return d.shown; });
    return d.startFailure;
}

// Waits a little while for the thread to end, then lets it go: the thread
// deletes `d` when it ends, or the process ends first.
void endDisplay(DisplayThread* d) {
    std::unique_lock guard(d->stateLock);
    if (!d->stateChanged.wait_for(guard, stopWait, [d] { return d->ended; })) {
        d->abandoned = true;
        d->thread.detach();
        return;
    }
    guard.unlock();
    d->thread.join();
    delete d;
}

}  // namespace

// What follows a focus change: the program sees the window's activation at
// once (a press while inactive never picks), and the whole image is
// presented again, as on expose.
void windowActivationChanged(DisplayThread& thread, SystemWindow& window, bool active) {
    activationChanged(*thread.surface, active);
    present(thread, window, PresentWhat::wholeImage);
}

// Nothing is shown of a hidden window: only the activation follows.
void windowHidden(DisplayThread& thread, SystemWindow&) { activationChanged(*thread.surface, false); }

void windowExposed(DisplayThread& thread, SystemWindow& window) { present(thread, window, PresentWhat::wholeImage); }

const RgbaImage& windowIcon(DisplayThread& thread) { return thread.icon; }

int openDisplay(DisplaySurface& s, const std::string& title, const RgbaImage& icon, std::string& why) {
    if (openedDisplay) {
        why = "the display is already open";
        return 1;
    }
    auto d = std::make_unique<DisplayThread>();
    d->surface = &s;
    d->title = title;
    d->icon = icon;
    {
        // Before the thread starts, so the first focus and pointer events it
        // delivers are not wiped out by the reset.
        SurfaceHold hold(s);
        resetSurface(s);
        setHooks(s, hooksFor(*d));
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
    endDisplay(openedDisplay);
    openedDisplay = nullptr;
}
