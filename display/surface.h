// The display as the program uses it: the desktop window, and the surface
// it shows: 640 × 256 pixels, an 80 × 32 text layer drawn into them, the key
// queue and the mouse. The window keeps the surface up to date and shows it.
// What the window systems beneath see of it is display/window_system.h.
//
//   openDisplay      starts the display thread and the window; non-zero with
//                    `why` when there is no window that shows anything
//   closeDisplay     stops them; bounded, safe when nothing is open
//   writePixel       stores one pixel (inline: the field drawing's hot path)
//   readPixel        one pixel; outsidePixel off the surface
//   setTextCursor    moves the text cursor (row 1–32, column 1–80)
//   writeText        draws bytes as text at the cursor, optionally a line end
//   pollMouse        where the pointer is and which buttons are down
//   takeKey          the oldest queued key entry, "" when none waits
//   pause            sleeps, ending early at a key when it is long
//   queueCloseEntry  queues the close entry, as the close button does
//   setKeyQueuedCallback  runs a function each time an entry is queued
//   SurfaceHold      holds the lock around a batch of operations
//
// Threads: the program thread calls these (it holds the surface);
// queueCloseEntry may come from any thread. Every operation takes the
// surface's lock once (the lock is recursive, so a SurfaceHold around a batch
// makes each operation's own acquisition only a count). pause() never holds it while it sleeps, so the
// window keeps collecting input meanwhile.
//
// Nothing here fails loudly: out-of-range arguments are ignored, as the
// program's callers expect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "display/rgba_image.h"
#include "display/surface_lock.h"

using ColourValue = std::uint32_t;  // 0xAARRGGBB, stored and returned unchanged

constexpr int surfaceWidth = 640;
constexpr int surfaceHeight = 256;
constexpr int textColumns = 80;  // text cells are 8 × 8 pixels
constexpr int textRows = 32;
constexpr int cellSize = 8;
constexpr std::size_t keyQueueLimit = 15;

constexpr ColourValue blackPixel = 0xFF000000;
constexpr ColourValue textForeground = 0xFFFFFFFF;
constexpr ColourValue textBackground = 0xFF000000;
constexpr ColourValue outsidePixel = 0xFFFFFFFF;  // what readPixel gives off the surface

// Button mask bits as pollMouse reports them.
constexpr int leftButton = 1;
constexpr int rightButton = 2;
constexpr int middleButton = 4;
constexpr int extraButton1 = 8;
constexpr int extraButton2 = 16;

struct MouseReading {
    int x = -1, y = -1, buttons = -1;  // all −1 while inactive or outside
};

// A half-open rectangle of pixels [x0, x1) × [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

namespace surface_inner {
// The fields writePixel reaches without a call, the first part of the
// surface's state (surface.cpp), for it alone.
struct PixelPath {
    mutable SurfaceLock lock;
    std::array<ColourValue, surfaceWidth * surfaceHeight> pixels{};
    PixelRect dirty;  // pixels changed since the last copyChanged
};
// Grows the change record to take in a pixel outside it (surface.cpp).
void recordPixelChange(PixelPath& p, int x, int y);
}  // namespace surface_inner

// The surface itself. Its fields are surface.cpp's: declared there, but for
// the few that writePixel reaches inline (surface_inner above, which no other
// code uses). A surface is held by value all the same; its 640 KiB of pixels
// are kept apart from it.
class DisplaySurface {
public:
    DisplaySurface();
    ~DisplaySurface();
    DisplaySurface(const DisplaySurface&) = delete;
    DisplaySurface& operator=(const DisplaySurface&) = delete;

private:
    friend struct SurfaceAccess;  // surface.cpp
    friend void writePixel(DisplaySurface& s, int x, int y, ColourValue value);
    std::unique_ptr<struct SurfaceState> state;
    surface_inner::PixelPath* pixelPath;  // the same state, as far as writePixel needs it
};

// Inline: the field drawing calls it 163,840 times in a row, a row at a time
// under a SurfaceHold, and the call itself would cost more than the store
// (measured: bench/core_bench.cpp).
inline void writePixel(DisplaySurface& surface, int x, int y, ColourValue value) {
    if (x < 0 || x >= surfaceWidth || y < 0 || y >= surfaceHeight) return;
    surface_inner::PixelPath& p = *surface.pixelPath;
    std::lock_guard guard(p.lock);
    p.pixels[y * surfaceWidth + x] = value;
    // Most pixels of a drawing land inside the record already.
    const PixelRect& d = p.dirty;
    if (x >= d.x0 && x < d.x1 && y >= d.y0 && y < d.y1) return;
    surface_inner::recordPixelChange(p, x, y);
}

ColourValue readPixel(const DisplaySurface& s, int x, int y);
void setTextCursor(DisplaySurface& s, int row, int column);  // row 1–32, column 1–80
// Whether writeText ends the line after the bytes (CR LF: the cursor to the
// start of the next row).
enum class LineEnd { no, yes };
void writeText(DisplaySurface& s, std::string_view bytes, LineEnd lineEnd);
MouseReading pollMouse(DisplaySurface& s);
std::string takeKey(DisplaySurface& s);  // "" when none is waiting
void pause(DisplaySurface& s, int milliseconds);

// Queues the close entry (255, 107), as the window's close button does. The
// request outlives resetSurface (opening the display): one made before the
// window exists, by an ending signal, still ends the program once it runs.
// Any thread.
void queueCloseEntry(DisplaySurface& s);

// From now on `keyQueued` runs each time an entry is queued (a key, the close
// entry), on the thread that queues it and with the surface's lock held: it
// must be quick and must not use the surface. Opening and closing the display
// leave it in place. Every entry ends the program at its next key check, so
// this is where a wait elsewhere learns that the end has been asked for.
void setKeyQueuedCallback(DisplaySurface& s, std::function<void()> keyQueued);

// Holds the surface's lock while it lives, so that a batch of operations (the
// field drawing's pixels, a row at a time) is one acquisition and each
// operation's own only counts. The display thread waits while it is held:
// hold it for a short batch, never across a pause. One thread's, as a
// lock_guard is.
class SurfaceHold {
public:
    explicit SurfaceHold(DisplaySurface& s);
    ~SurfaceHold();
    SurfaceHold(const SurfaceHold&) = delete;
    SurfaceHold& operator=(const SurfaceHold&) = delete;

private:
    DisplaySurface& surface;
};

// ---- the window ------------------------------------------------------------
//
// The window lives on a display thread of its own, which owns every window
// system call: it creates the window, collects events and feeds them to the
// surface, and presents the surface's changes within about 10 ms, the whole
// image on expose and on focus change. It sleeps when nothing happens.
// Both calls come from the program thread.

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
