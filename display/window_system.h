// The display as the window systems beneath it see it: what the display
// thread needs of a window system, what the display thread does for it, and
// the surface's side that the window feeds in and takes out. The program's
// own side is display/surface.h.
//
// display_thread.cpp holds what every system shares (the start handshake,
// waking, the hooks, when to present, how long to wait, what follows a focus
// change); one file per system implements the window system's part
// (window_sdl.cpp on Linux, window_win32.cpp on Windows) and is the only file
// that speaks that system's language; the beep has a seam of its own
// (display/beep.h).
//
// The window system's part:
//   startWindow       makes the window; nullptr with `why` when it cannot
//   showWindow        shows it, as long as the window manager takes
//   windowDeadline    when its own schedule next needs the thread, if ever
//   waitForEvents     waits at most a time-out, hands the events on
//   windowImage       where the pixels to present go (nullptr: nowhere now)
//   showRect          shows a rectangle of that image
//   wakeWindow        makes the wait return soon
//   wakeWindowToStop  the same, and out of any loop of the system's own
//   startBeep         one tone, without waiting; silence without a device
//   stopWindow        undoes everything startWindow made
//   sleepMilliseconds sleeps
// The display thread's part, which the window system calls with news, and
// for what the window is to look like:
//   windowActivationChanged, windowHidden, windowExposed, windowIcon
// The surface's side, which the window feeds and presents from:
//   resetSurface       back to the state right after opening
//   setHooks           the window's hooks (sleep, beep, pixels changed)
//   queueKey           one key entry; the oldest goes when the queue is full
//   pointerMoved, pointerLeft, buttonChanged   the mouse
//   activationChanged  the window gained or lost the focus
//   copyChanged        the changed pixels into the window's image
//
// Threads: everything runs on the display thread, except wakeWindow and
// wakeWindowToStop, which come from other threads once startWindow has
// returned and until stopWindow is called, and sleepMilliseconds, which may
// run on any thread. Of the surface's side, resetSurface and setHooks come
// from the thread that opens and closes the display, the rest from the
// display thread; each takes the surface's lock once (copyChanged only for
// the copy), and none fails: out-of-range arguments are ignored.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <functional>

#include "display/rgba_image.h"
#include "display/surface.h"

using DisplayClock = std::chrono::steady_clock;

// ---- the surface's side -------------------------------------------------------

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

struct SystemWindow;   // each window system's own state
struct DisplayThread;  // display_thread.cpp's state, handed back in the calls below

// ---- the window system's part ----------------------------------------------

// Makes the window, titled `title` (UTF-8): client area exactly 640k × 256k
// at the screen's whole-number scale k (display/scale.h), each image pixel a
// k × k block and pointer positions handed on in image pixels; not
// resizable, centred, the screen saver off while it is open. Its events go
// to `surface`; what happens to the window itself (activation, hiding,
// exposure) it reports to the display thread's part below, possibly before
// startWindow returns.
// It must not wait for the window to be shown: a window system where showing
// waits on the window manager leaves that to showWindow. Returns the window,
// or nullptr with `why` filled in and everything it made undone. A window
// system that cannot put a window on screen counts as none.
SystemWindow* startWindow(DisplayThread& thread, DisplaySurface& surface, const std::string& title, std::string& why);

// Shows the window, raised and focused, if startWindow has not already. May
// take as long as the window manager takes to show it, which can be until the
// user finds it (started minimised, on another desktop) or never; meanwhile
// wakeWindow may be called.
void showWindow(SystemWindow& window);

// When the window system's own schedule (an audio device to close) next
// needs the thread; nothing when it has nothing due.
std::optional<DisplayClock::time_point> windowDeadline(SystemWindow& window);

// A wait without a time-out (waitForEvents).
constexpr int noTimeout = -1;

// Waits until the window system has an event, wakeWindow is called or
// `timeoutMs` milliseconds have passed (noTimeout: as long as it takes), and
// hands what arrived on. Then keeps its own schedule, if anything of it has
// fallen due.
void waitForEvents(SystemWindow& window, int timeoutMs);

// Where copyChanged may write: a 640 × 256 image (image pixels, whatever the
// scale), rows `pitch` pixels apart, 0x00RRGGBB. Valid until the next
// showRect.
struct WindowImage {
    std::uint32_t* pixels = nullptr;  // nullptr: nothing can be shown now
    int pitch = 0;
};
WindowImage windowImage(SystemWindow& window);

// Shows rectangle `r` (image pixels) of the image windowImage gave out, at
// the window's scale.
void showRect(SystemWindow& window, PixelRect r);

// Makes the display thread's wait return soon. Safe from any thread.
void wakeWindow(SystemWindow& window);

// Like wakeWindow, and also gets the display thread out of any loop of the
// window system's own (a window menu, a move by the title bar) that it may be
// sitting in, so that it can stop.
void wakeWindowToStop(SystemWindow& window);

// Starts one tone (display/beep.h) and returns at once.
void startBeep(SystemWindow& window);

// Destroys the window and everything startWindow made; lets the screen saver
// run again.
void stopWindow(SystemWindow* window);

// Sleeps this many milliseconds (nothing for 0 or less). Any thread.
void sleepMilliseconds(int ms);

// ---- the display thread's part, for the window system to call ---------------

// The window gained (`active`) or lost the focus. Windows decides that by
// the rule of display/activation.h before it reports.
void windowActivationChanged(DisplayThread& thread, SystemWindow& window, bool active);

// The window was minimised or hidden: it is no longer active.
void windowHidden(DisplayThread& thread, SystemWindow& window);

// Part of the window was uncovered or its size changed: its image is due again.
void windowExposed(DisplayThread& thread, SystemWindow& window);

// The icon openDisplay was given for the window (empty: none).
const RgbaImage& windowIcon(DisplayThread& thread);

// (The close button queues the close entry: queueCloseEntry, display/surface.h.)
