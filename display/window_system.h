// The window system beneath the display thread. display_thread.cpp holds what
// every system shares (the start handshake, waking, the hooks, when to
// present); one file per system implements the functions below
// (window_sdl.cpp on Linux, window_win32.cpp on Windows) and is the only file
// that speaks that system's language.
//
// Threads: startWindow, showWindow, waitForEvents, windowImage, showRect,
// startBeep and stopWindow run on the display thread only. wakeWindow and
// wakeWindowToStop come from other threads, once startWindow has returned and
// until stopWindow is called. sleepMilliseconds may run on any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "display/surface.h"
#include "display/surface_feed.h"

using DisplayClock = std::chrono::steady_clock;

struct SystemWindow;   // each window system's own state
struct DisplayThread;  // display_thread.cpp's state, handed back in the calls below

// ---- the window system's part ----------------------------------------------

// Makes the window, titled `title` (UTF-8): client area exactly 640k × 256k
// at the screen's whole-number scale k (display/scale.h), each image pixel a
// k × k block and pointer positions handed on in image pixels; not
// resizable, centred, the screen saver off while it is open. Its events
// go to `surface`; on expose and on focus change it calls
// presentWholeImage(thread, window), possibly before startWindow returns.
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

// Waits until the window system has an event, wakeWindow is called or
// `deadline` passes (with no deadline, as long as it takes), and hands what
// arrived to the surface. Also keeps the window's own schedule (an audio
// device to close), waking for it as needed.
void waitForEvents(SystemWindow& window, std::optional<DisplayClock::time_point> deadline);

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

// Presents the whole image now (expose, focus change).
void presentWholeImage(DisplayThread& thread, SystemWindow& window);

// (The close button queues the close entry: queueCloseEntry, display/surface.h.)
