// The display thread's shared logic over a window system of the test's own:
// the window "shows" rectangles by recording them, and events are functions
// the test hands to the display thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "display/surface.h"
#include "display/window_system.h"

struct SystemWindow {
    DisplayThread* thread = nullptr;
    DisplaySurface* surface = nullptr;
    std::vector<std::uint32_t> image = std::vector<std::uint32_t>(std::size_t(surfaceWidth) * surfaceHeight);
};

namespace {

using Clock = DisplayClock;
using std::chrono::milliseconds;

struct Shown {
    PixelRect rect;
    Clock::time_point copiedAt;  // when the image was handed out for the copy
};

// What the fake window system saw, and what the test asks of it.
struct FakeSystem {
    std::mutex lock;
    std::condition_variable changed;  // any field below changed
    std::string failWith;             // startWindow fails with this when not empty
    bool holdShow = false;            // showWindow waits until this is cleared
    bool showing = false;             // showWindow is waiting
    bool woken = false;
    bool stoppedWindow = false;
    std::deque<std::function<void(SystemWindow&)>> events;
    std::vector<Shown> shown;
    Clock::time_point lastImage;
    int beeps = 0;

    // Waits (at most 5 s) until `done` holds; false if it never did.
    template <class Done>
    bool waitFor(Done done) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), done);
    }
};
FakeSystem fake;

}  // namespace

SystemWindow* startWindow(DisplayThread& thread, DisplaySurface& surface, const std::string&, std::string& why) {
    std::lock_guard guard(fake.lock);
    if (!fake.failWith.empty()) {
        why = fake.failWith;
        return nullptr;
    }
    auto* w = new SystemWindow;
    w->thread = &thread;
    w->surface = &surface;
    return w;
}

// As a window manager that shows the window late, or never.
void showWindow(SystemWindow&) {
    std::unique_lock guard(fake.lock);
    fake.showing = true;
    fake.changed.notify_all();
    fake.changed.wait(guard, [] { return !fake.holdShow; });
    fake.showing = false;
}

std::optional<Clock::time_point> windowDeadline(SystemWindow&) { return std::nullopt; }

void waitForEvents(SystemWindow& w, int timeoutMs) {
    std::unique_lock guard(fake.lock);
    auto ready = [] { return fake.woken || !fake.events.empty(); };
    if (timeoutMs != noTimeout)
        fake.changed.wait_for(guard, milliseconds(timeoutMs), ready);
    else
        fake.changed.wait(guard, ready);
    fake.woken = false;
    auto events = std::move(fake.events);
    fake.events.clear();
    guard.unlock();
    for (auto& event : events)
        event(w);
}

WindowImage windowImage(SystemWindow& w) {
    std::lock_guard guard(fake.lock);
    fake.lastImage = Clock::now();
    return {w.image.data(), surfaceWidth};
}

void showRect(SystemWindow&, PixelRect r) {
    std::lock_guard guard(fake.lock);
    fake.shown.push_back({r, fake.lastImage});
    fake.changed.notify_all();
}

void wakeWindow(SystemWindow&) {
    std::lock_guard guard(fake.lock);
    fake.woken = true;
    fake.changed.notify_all();
}

void wakeWindowToStop(SystemWindow& w) { wakeWindow(w); }

void startBeep(SystemWindow&) {
    std::lock_guard guard(fake.lock);
    ++fake.beeps;
    fake.changed.notify_all();
}

void stopWindow(SystemWindow* w) {
    std::lock_guard guard(fake.lock);
    fake.stoppedWindow = true;
    fake.changed.notify_all();
    delete w;
}

void sleepMilliseconds(int ms) {
    if (ms > 0) std::this_thread::sleep_for(milliseconds(ms));
}

namespace {

struct DisplayThreadTest : ::testing::Test {
    DisplaySurface s;

    void SetUp() override {
        std::lock_guard guard(fake.lock);
        fake.failWith.clear();
        fake.holdShow = fake.showing = false;
        fake.woken = fake.stoppedWindow = false;
        fake.events.clear();
        fake.shown.clear();
        fake.beeps = 0;
    }
    void TearDown() override { closeDisplay(s); }

    void open() {
        std::string why;
        ASSERT_EQ(openDisplay(s, "test", {}, why), 0) << why;
    }
    void send(std::function<void(SystemWindow&)> event) {
        std::lock_guard guard(fake.lock);
        fake.events.push_back(std::move(event));
        fake.changed.notify_all();
    }
    std::size_t shownCount() {
        std::lock_guard guard(fake.lock);
        return fake.shown.size();
    }
    // The next key entry, once one arrives (at most 5 s); "" if none does.
    std::string waitForKey() {
        std::string key;
        for (int i = 0; i < 500 && key.empty(); ++i) {
            key = takeKey(s);
            if (key.empty()) std::this_thread::sleep_for(milliseconds(10));
        }
        return key;
    }
    void holdShow(bool hold) {
        std::lock_guard guard(fake.lock);
        fake.holdShow = hold;
        fake.changed.notify_all();
    }
    bool isWhole(PixelRect r) { return r.x0 == 0 && r.y0 == 0 && r.x1 == surfaceWidth && r.y1 == surfaceHeight; }
};

TEST_F(DisplayThreadTest, OpensWithTheWholeImageShownAndStopsTheWindowOnClose) {
    open();
    ASSERT_TRUE(fake.waitFor([] { return !fake.shown.empty(); }));
    EXPECT_TRUE(isWhole(fake.shown[0].rect));
    closeDisplay(s);
    EXPECT_TRUE(fake.stoppedWindow);
}

TEST_F(DisplayThreadTest, AFailedStartSaysWhyAndLeavesTheSurfaceUsable) {
    fake.failWith = "no screen here";
    std::string why;
    EXPECT_NE(openDisplay(s, "test", {}, why), 0);
    EXPECT_EQ(why, "no screen here");
    writeText(s, "\a", LineEnd::no);  // no window to wake: must simply do nothing
    pause(s, 1);
    fake.failWith.clear();
    open();  // nothing of the failed attempt is left open
}

TEST_F(DisplayThreadTest, ASecondOpenIsRefused) {
    open();
    DisplaySurface other;
    std::string why;
    EXPECT_NE(openDisplay(other, "again", {}, why), 0);
    EXPECT_FALSE(why.empty());
}

// Every change reaches the window, and one presentation of changes follows
// the one before no sooner than 10 ms later: a burst is coalesced.
TEST_F(DisplayThreadTest, ChangesArePresentedAtMostEveryTenMilliseconds) {
    open();
    ASSERT_TRUE(fake.waitFor([] { return !fake.shown.empty(); }));
    for (int i = 0; i < 40; ++i) {
        writePixel(s, i, 100, 0xFF112233);
        std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_TRUE(fake.waitFor(
        [&] { return !fake.shown.empty() && fake.shown.back().rect.x1 == 40 && fake.shown.back().rect.y0 == 100; }));
    std::lock_guard guard(fake.lock);
    ASSERT_GE(fake.shown.size(), 2u);
    for (std::size_t i = 2; i < fake.shown.size(); ++i)
        EXPECT_GE(fake.shown[i].copiedAt - fake.shown[i - 1].copiedAt, milliseconds(10)) << "presentation " << i;
    EXPECT_LT(fake.shown.size(), 40u) << "a burst of changes must not be presented one by one";
}

TEST_F(DisplayThreadTest, TheWindowAsksForTheWholeImage) {
    open();
    ASSERT_TRUE(fake.waitFor([] { return !fake.shown.empty(); }));
    std::size_t before = shownCount();
    send([](SystemWindow& w) { windowExposed(*w.thread, w); });
    ASSERT_TRUE(fake.waitFor([&] { return fake.shown.size() > before; }));
    std::lock_guard guard(fake.lock);
    EXPECT_TRUE(isWhole(fake.shown.back().rect));
}

// What the display thread makes of the window system's news: the program
// sees the window's activation at once, and a focus change, unlike hiding,
// shows the whole image again.
TEST_F(DisplayThreadTest, WhatFollowsTheWindowsReports) {
    struct Case {
        const char* report;
        void (*send)(SystemWindow&);
        bool activeAfter;
        bool wholeImageShown;
    };
    const Case cases[] = {
        {"activated", [](SystemWindow& w) { windowActivationChanged(*w.thread, w, true); }, true, true},
        {"deactivated", [](SystemWindow& w) { windowActivationChanged(*w.thread, w, false); }, false, true},
        {"hidden", [](SystemWindow& w) { windowHidden(*w.thread, w); }, false, false},
    };
    open();
    ASSERT_TRUE(fake.waitFor([] { return !fake.shown.empty(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        std::size_t before = shownCount();
        std::atomic<bool> handled{false};
        send([&](SystemWindow& w) {
            windowActivationChanged(*w.thread, w, !c.activeAfter);  // from the other state
            pointerMoved(*w.surface, 10, 20);
            c.send(w);
            handled = true;
        });
        for (int i = 0; i < 500 && !handled; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        ASSERT_TRUE(handled);
        EXPECT_EQ(pollMouse(s).x, c.activeAfter ? 10 : -1);
        std::lock_guard guard(fake.lock);
        // The change into the other state showed the whole image once.
        EXPECT_EQ(fake.shown.size(), before + 1 + (c.wholeImageShown ? 1 : 0));
        EXPECT_TRUE(isWhole(fake.shown.back().rect));
    }
}

TEST_F(DisplayThreadTest, EveryBellReachesTheWindowSystem) {
    open();
    writeText(s, "\a\a\a", LineEnd::no);
    EXPECT_TRUE(fake.waitFor([] { return fake.beeps == 3; }));
}

TEST_F(DisplayThreadTest, TheCloseEntryIsQueuedAsAKey) {
    open();
    send([](SystemWindow& w) { queueCloseEntry(*w.surface); });  // as the close button does
    EXPECT_EQ(waitForKey(),
              "\xFF"
              "k");
}

// A window manager that never shows the window: the program still gets a
// surface to draw on and a close that ends. The thread, should the show ever
// return after the close gave up on it, stops the window without touching
// the surface again.
TEST_F(DisplayThreadTest, OpenAndCloseGoOnWhileTheWindowIsNeverShown) {
    holdShow(true);
    open();
    ASSERT_TRUE(fake.waitFor([] { return fake.showing; }));
    writeText(s, "drawn unseen", LineEnd::no);
    closeDisplay(s);
    EXPECT_FALSE(fake.stoppedWindow);  // still held in the show
    std::size_t shownBefore = shownCount();

    holdShow(false);
    ASSERT_TRUE(fake.waitFor([] { return fake.stoppedWindow; }));
    EXPECT_EQ(shownCount(), shownBefore);
    open();  // nothing of the abandoned thread stands in the way
}

TEST_F(DisplayThreadTest, AWindowShownLateGetsWhatWasDrawnMeanwhileAndItsEvents) {
    holdShow(true);
    open();
    ASSERT_TRUE(fake.waitFor([] { return fake.showing; }));
    writePixel(s, 5, 7, 0xFF445566);
    send([](SystemWindow& w) { queueCloseEntry(*w.surface); });
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(takeKey(s), "");  // no events while the window is not shown

    holdShow(false);
    ASSERT_TRUE(fake.waitFor([] {
        for (const Shown& shown : fake.shown)
            if (shown.rect.x0 <= 5 && shown.rect.x1 > 5 && shown.rect.y0 <= 7 && shown.rect.y1 > 7) return true;
        return false;
    }));
    EXPECT_EQ(waitForKey(),
              "\xFF"
              "k");
}

}  // namespace
