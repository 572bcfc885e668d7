// The display surface's fields, private to surface.cpp. The class is
// complete here only so that the program can hold a surface by value and the
// inline writePixel can store a pixel without a call; no other code can reach
// the fields (they are private, and SurfaceAccess is defined in surface.cpp
// alone). Everyone goes through display/surface.h and display/surface_feed.h.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "display/surface.h"
#include "display/surface_feed.h"
#include "display/surface_lock.h"

struct SurfaceState {
    mutable SurfaceLock lock;
    std::array<ColourValue, surfaceWidth * surfaceHeight> pixels{};
    int cursorRow = 1, cursorColumn = 1;

    std::deque<std::string> keys;  // oldest first; 1 or 2 bytes each
    bool keyArrived = false;
    bool closeRequested = false;           // the close entry was queued; kept across a reset
    std::function<void()> keyQueued = {};  // kept across a reset

    int pointerX = -1, pointerY = -1;
    bool active = false;         // the window has the focus
    bool pointerInside = false;  // the pointer is over the client area
    int buttonsDown = 0;         // mask of buttons down now
    int pressedSincePoll = 0;    // buttons that went down since the last poll

    PixelRect dirty;  // pixels changed since the last copyChanged
    DisplayHooks hooks;
};

struct DisplaySurface {
private:
    SurfaceState state;
    friend struct SurfaceAccess;  // surface.cpp
    friend void writePixel(DisplaySurface& s, int x, int y, ColourValue value);
};

// Grows the change record to take in a pixel outside it; called by
// writePixel with the lock held (surface.cpp).
void recordPixelChange(SurfaceState& s, int x, int y);

inline void writePixel(DisplaySurface& surface, int x, int y, ColourValue value) {
    if (x < 0 || x >= surfaceWidth || y < 0 || y >= surfaceHeight) return;
    SurfaceState& s = surface.state;
    std::lock_guard guard(s.lock);
    s.pixels[y * surfaceWidth + x] = value;
    // Most pixels of a drawing land inside the record already.
    const PixelRect& d = s.dirty;
    if (x >= d.x0 && x < d.x1 && y >= d.y0 && y < d.y1) return;
    recordPixelChange(s, x, y);
}
