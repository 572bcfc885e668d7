// A window system of the tests' own, in place of the system's
// (display/window_system.h): the window "shows" rectangles by recording
// them, and events are functions the test hands to the display thread. A
// test program gets it with HUELINK_WINDOW "null".
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// A rectangle the window showed.
struct Shown {
    PixelRect rect;
    DisplayClock::time_point copiedAt;  // when the image was handed out for the copy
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
    DisplayClock::time_point lastImage;
    int beeps = 0;

    // Waits (at most 5 s) until `done` holds; false if it never did.
    template <class Done>
    bool waitFor(Done done) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), done);
    }
};

// The one null window system.
extern FakeSystem fakeWindow;
