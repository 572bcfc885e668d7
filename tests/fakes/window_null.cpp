#include "tests/fakes/window_null.h"

#include <thread>

using std::chrono::milliseconds;

FakeSystem fakeWindow;

SystemWindow* startWindow(DisplayThread& thread, DisplaySurface& surface, const std::string&, std::string& why) {
    std::lock_guard guard(fakeWindow.lock);
    if (!fakeWindow.failWith.empty()) {
        why = fakeWindow.failWith;
        return nullptr;
    }
    auto* w = new SystemWindow;
    w->thread = &thread;
    w->surface = &surface;
    return w;
}

// As a window manager that shows the window late, or never.
void showWindow(SystemWindow&) {
    std::unique_lock guard(fakeWindow.lock);
    fakeWindow.showing = true;
    fakeWindow.changed.notify_all();
    fakeWindow.changed.wait(guard, [] { return !fakeWindow.holdShow; });
    fakeWindow.showing = false;
}

std::optional<DisplayClock::time_point> windowDeadline(SystemWindow&) { return std::nullopt; }

void waitForEvents(SystemWindow& w, int timeoutMs) {
    std::unique_lock guard(fakeWindow.lock);
    auto ready = [] { return fakeWindow.woken || !fakeWindow.events.empty(); };
    if (timeoutMs != noTimeout)
        fakeWindow.changed.wait_for(guard, milliseconds(timeoutMs), ready);
    else
        fakeWindow.changed.wait(guard, ready);
    fakeWindow.woken = false;
    auto events = std::move(fakeWindow.events);
    fakeWindow.events.clear();
    guard.unlock();
    for (auto& event : events)
        event(w);
}

WindowImage windowImage(SystemWindow& w) {
    std::lock_guard guard(fakeWindow.lock);
    fakeWindow.lastImage = DisplayClock::now();
    return {w.image.data(), surfaceWidth};
}

void showRect(SystemWindow&, PixelRect r) {
    std::lock_guard guard(fakeWindow.lock);
    fakeWindow.shown.push_back({r, fakeWindow.lastImage});
    fakeWindow.changed.notify_all();
}

void wakeWindow(SystemWindow&) {
    std::lock_guard guard(fakeWindow.lock);
    fakeWindow.woken = true;
    fakeWindow.changed.notify_all();
}

void wakeWindowToStop(SystemWindow& w) { wakeWindow(w); }

void startBeep(SystemWindow&) {
    std::lock_guard guard(fakeWindow.lock);
    ++fakeWindow.beeps;
    fakeWindow.changed.notify_all();
}

void stopWindow(SystemWindow* w) {
    std::lock_guard guard(fakeWindow.lock);
    fakeWindow.stoppedWindow = true;
    fakeWindow.changed.notify_all();
    delete w;
}

void sleepMilliseconds(int ms) {
    if (ms > 0) std::this_thread::sleep_for(milliseconds(ms));
}
