// The display surface as the window sees it: what the display thread feeds in
// (input, from the window system's events) and takes out (the pixels to
// present), and the hooks through which the surface asks the window for
// things. The program's own operations are in display/surface.h.
//
//   resetSurface       back to the state right after opening
//   setHooks           the window's hooks (sleep, beep, pixels changed)
//   queueKey           one key entry; the oldest goes when the queue is full
//   pointerMoved, pointerLeft, buttonChanged   the mouse
//   activationChanged  the window gained or lost the focus
//   copyChanged        the changed pixels into the window's image
//
// Threads: the feeding and copyChanged come from the display thread;
// resetSurface and setHooks from the thread that opens and closes the
// display. Every function here takes the surface's lock once; copyChanged
// holds it only for the copy. Nothing fails: out-of-range arguments are
// ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

struct DisplaySurface;

// A half-open rectangle of pixels [x0, x1) × [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// What the surface needs from the window, set by openDisplay (tests set
// their own). Each may be empty: then it does nothing. (The empty
// initialisers let a caller name only the hooks it sets.)
struct DisplayHooks {
    std::function<void(int)> sleepMs{};     // wait this many milliseconds
    std::function<void()> beep{};           // 1000 Hz for 250 ms, must not block
    std::function<void()> pixelsChanged{};  // the first change since the last copyChanged
};

// Back to the state right after opening: all pixels 0xFF000000, cursor at
// row 1 column 1, no keys, no pointer, the whole image due for presenting.
void resetSurface(DisplaySurface& s);

// Replaces the hooks, under the lock: the window installs its own when it
// opens and takes them back before its thread goes away.
void setHooks(DisplaySurface& s, DisplayHooks hooks);

// ---- fed by the window (display thread) ---------------------------------
void queueKey(DisplaySurface& s, std::string_view entry);  // 1 or 2 bytes; the oldest goes when 15 wait
void pointerMoved(DisplaySurface& s, int x, int y);        // client pixels; off-surface = outside
void pointerLeft(DisplaySurface& s);
void buttonChanged(DisplaySurface& s, int buttonBit, bool down);  // bits as in display/surface.h
void activationChanged(DisplaySurface& s, bool active);

// Copies the changed pixels (all of them when `whole`) into `target`, a
// 640 × 256 image whose rows are `targetPitch` pixels apart, and clears the
// change record. Returns the rectangle copied; empty when nothing changed.
PixelRect copyChanged(DisplaySurface& s, std::uint32_t* target, int targetPitch, bool whole);
