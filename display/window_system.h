// The window system beneath the display thread. display_thread.cpp holds what
// every system shares (the start handshake, waking, the hooks, when to
// present, how long to wait, what follows a focus change); one file per
// system implements the window system's part (window_sdl.cpp on Linux,
// window_win32.cpp on Windows) and is the only file that speaks that
// system's language.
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
//
// Threads: everything runs on the display thread, except wakeWindow and
// wakeWindowToStop, which come from other threads once startWindow has
// returned and until stopWindow is called, and sleepMilliseconds, which may
// run on any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "display/rgba_image.h"
#include "display/surface.h"
#include "display/surface_feed.h"

using DisplayClock = std::chrono::steady_clock;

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

// Starts one 1000 Hz tone of 250 ms and returns at once. At most one further
// tone waits behind the one playing; a request beyond that is dropped.
// Without a sound device it does nothing.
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
