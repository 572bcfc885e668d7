// The desktop window behind a DisplaySurface. display_thread.cpp implements
// this for every window system, over one file per system
// (display/window_system.h: window_sdl.cpp on Linux, window_win32.cpp on
// Windows); nothing else in the program talks to the window system.
//
// The window lives on a display thread of its own, which owns every window
// system call: it creates the window, collects events and feeds them to the
// surface (display/surface_feed.h), and presents what copyChanged() hands it:
// changes within about 10 ms, the whole image on expose and on focus change.
// It sleeps when nothing happens.
//
//   openDisplay   starts the thread and the window; non-zero with `why`
//                 when there is no window that shows anything
//   closeDisplay  stops them; bounded, safe when nothing is open
//
// Threads: both from the program thread (the one that holds the surface).
#pragma once

#include <string>

#include "display/rgba_image.h"
#include "display/surface.h"

// Opens the window, titled `title`, client area exactly 640 × 256 times the
// screen's whole-number scale (display/scale.h), not resizable, centred,
// raised and focused, with `icon` in the task bar and the window list where
// the window system takes one from the program (empty: the system's own);
// switches the screen saver off while it is open. Resets the surface and sets
// its hooks. Returns once the window exists and is shown, or once a second
// has passed without it being shown (the window manager may show it late or
// never; it comes up whenever it does): 0 on success, non-zero with `why`
// filled in when no window can be made, or only one that shows nothing (then
// no thread is left running).
int openDisplay(DisplaySurface& s, const std::string& title, const RgbaImage& icon, std::string& why);

// Stops the display thread and waits for it, destroys the window, lets the
// screen saver run again. A thread that has not ended after two seconds
// (held in a wait of the window system's own) is left to end by itself.
// Safe to call when the display is not open.
void closeDisplay(DisplaySurface& s);
