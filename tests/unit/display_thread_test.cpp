// The display thread's shared logic over the null window system
// (tests/fakes/window_null.h): the window "shows" rectangles by recording
// them, and events are functions the test hands to the display thread.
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
#include "tests/fakes/window_null.h"

namespace {

using Clock = DisplayClock;
using std::chrono::milliseconds;

struct DisplayThreadTest : ::testing::Test {
    DisplaySurface s;

    void SetUp() override {
        std::lock_guard guard(fakeWindow.lock);
        fakeWindow.failWith.clear();
        fakeWindow.holdShow = fakeWindow.showing = false;
        fakeWindow.woken = fakeWindow.stoppedWindow = false;
        fakeWindow.events.clear();
        fakeWindow.shown.clear();
        fakeWindow.beeps = 0;
    }
    void TearDown() override { closeDisplay(s); }

    void open() {
        std::string why;
        ASSERT_EQ(openDisplay(s, "test", {}, why), 0) << why;
    }
    void send(std::function<void(SystemWindow&)> event) {
        std::lock_guard guard(fakeWindow.lock);
        fakeWindow.events.push_back(std::move(event));
        fakeWindow.changed.notify_all();
    }
    std::size_t shownCount() {
        std::lock_guard guard(fakeWindow.lock);
        return fakeWindow.shown.size();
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
        std::lock_guard guard(fakeWindow.lock);
        fakeWindow.holdShow = hold;
        fakeWindow.changed.notify_all();
    }
    bool isWhole(PixelRect r) { return r.x0 == 0 && r.y0 == 0 && r.x1 == surfaceWidth && r.y1 == surfaceHeight; }
};

TEST_F(DisplayThreadTest, OpensWithTheWholeImageShownAndStopsTheWindowOnClose) {
    open();
    ASSERT_TRUE(fakeWindow.waitFor([] { return !fakeWindow.shown.empty(); }));
    EXPECT_TRUE(isWhole(fakeWindow.shown[0].rect));
    closeDisplay(s);
    EXPECT_TRUE(fakeWindow.stoppedWindow);
}

TEST_F(DisplayThreadTest, AFailedStartSaysWhyAndLeavesTheSurfaceUsable) {
    fakeWindow.failWith = "no screen here";
    std::string why;
    EXPECT_NE(openDisplay(s, "test", {}, why), 0);
    EXPECT_EQ(why, "no screen here");
    writeText(s, "\a", LineEnd::no);  // no window to wake: must simply do nothing
    pause(s, 1);
    fakeWindow.failWith.clear();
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
    ASSERT_TRUE(fakeWindow.waitFor([] { return !fakeWindow.shown.empty(); }));
    for (int i = 0; i < 40; ++i) {
        writePixel(s, i, 100, 0xFF112233);
        std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_TRUE(fakeWindow.waitFor([&] {
        return !fakeWindow.shown.empty() && fakeWindow.shown.back().rect.x1 == 40 &&
               fakeWindow.shown.back().rect.y0 == 100;
    }));
    std::lock_guard guard(fakeWindow.lock);
    ASSERT_GE(fakeWindow.shown.size(), 2u);
    for (std::size_t i = 2; i < fakeWindow.shown.size(); ++i)
        EXPECT_GE(fakeWindow.shown[i].copiedAt - fakeWindow.shown[i - 1].copiedAt, milliseconds(10))
            << "presentation " << i;
    EXPECT_LT(fakeWindow.shown.size(), 40u) << "a burst of changes must not be presented one by one";
}

TEST_F(DisplayThreadTest, TheWindowAsksForTheWholeImage) {
    open();
    ASSERT_TRUE(fakeWindow.waitFor([] { return !fakeWindow.shown.empty(); }));
    std::size_t before = shownCount();
    send([](SystemWindow& w) { windowExposed(*w.thread, w); });
    ASSERT_TRUE(fakeWindow.waitFor([&] { return fakeWindow.shown.size() > before; }));
    std::lock_guard guard(fakeWindow.lock);
    EXPECT_TRUE(isWhole(fakeWindow.shown.back().rect));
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
    ASSERT_TRUE(fakeWindow.waitFor([] { return !fakeWindow.shown.empty(); }));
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
        std::lock_guard guard(fakeWindow.lock);
        // The change into the other state showed the whole image once.
        EXPECT_EQ(fakeWindow.shown.size(), before + 1 + (c.wholeImageShown ? 1 : 0));
        EXPECT_TRUE(isWhole(fakeWindow.shown.back().rect));
    }
}

TEST_F(DisplayThreadTest, EveryBellReachesTheWindowSystem) {
    open();
    writeText(s, "\a\a\a", LineEnd::no);
    EXPECT_TRUE(fakeWindow.waitFor([] { return fakeWindow.beeps == 3; }));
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
    ASSERT_TRUE(fakeWindow.waitFor([] { return fakeWindow.showing; }));
    writeText(s, "drawn unseen", LineEnd::no);
    closeDisplay(s);
    EXPECT_FALSE(fakeWindow.stoppedWindow);  // still held in the show
    std::size_t shownBefore = shownCount();

    holdShow(false);
    ASSERT_TRUE(fakeWindow.waitFor([] { return fakeWindow.stoppedWindow; }));
    EXPECT_EQ(shownCount(), shownBefore);
    open();  // nothing of the abandoned thread stands in the way
}

TEST_F(DisplayThreadTest, AWindowShownLateGetsWhatWasDrawnMeanwhileAndItsEvents) {
    holdShow(true);
    open();
    ASSERT_TRUE(fakeWindow.waitFor([] { return fakeWindow.showing; }));
    writePixel(s, 5, 7, 0xFF445566);
    send([](SystemWindow& w) { queueCloseEntry(*w.surface); });
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(takeKey(s), "");  // no events while the window is not shown

    holdShow(false);
    ASSERT_TRUE(fakeWindow.waitFor([] {
        for (const Shown& shown : fakeWindow.shown)
            if (shown.rect.x0 <= 5 && shown.rect.x1 > 5 && shown.rect.y0 <= 7 && shown.rect.y1 > 7) return true;
        return false;
    }));
    EXPECT_EQ(waitForKey(),
              "\xFF"
              "k");
}

}  // namespace
