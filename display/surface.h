// The window's image and everything the program reads back from it: 640 × 256
// pixels, an 80 × 32 text layer drawn into them, the key queue and the mouse
// state. Platform-free: the window system sees a surface only through
//   - display/window.h, which opens and closes the window behind it,
//   - the "fed by the window" functions below, called from the display thread
//     to deliver input, and copyChanged(), which hands it pixels to present.
//
// Locking: every function here takes the surface's lock once (the lock is
// recursive, so nested calls by one thread are fine; see SurfaceLock).
// pause() never holds it while it sleeps, so the display thread keeps
// collecting input meanwhile.
//
// Nothing here fails loudly: out-of-range arguments are ignored, as the
// program's callers expect.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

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

// A half-open rectangle of pixels [x0, x1) × [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

struct MouseReading {
    int x = -1, y = -1, buttons = -1;  // all −1 while inactive or outside
};

// What the surface needs from the platform, set by openDisplay (tests set
// their own). Each may be empty: then it does nothing.
struct DisplayHooks {
    std::function<void(int)> sleepMs;  // wait this many milliseconds
    std::function<void()> beep;        // 1000 Hz for 250 ms, must not block
    std::function<void()> changed;     // pixels changed since the last copy
};

// The surface's lock. Recursive: the surface's own operations nest, and a
// caller may hold it around a batch of operations. A nested acquisition by
// the thread that holds it only counts, inline, with no atomic
// read-modify-write and no call into the C library, so a batch of small
// operations under one hold (the field's 163,840 writePixel calls, a row at
// a time) costs little more than the work itself.
class SurfaceLock {
public:
    void lock() {
        if (heldHere()) {
            ++depth;
            return;
        }
        mutex.lock();
        take();
    }
    bool try_lock() {
        if (heldHere()) {
            ++depth;
            return true;
        }
        if (!mutex.try_lock()) return false;
        take();
        return true;
    }
    void unlock() {
        if (--depth > 0) return;
        owner.store(nullptr, std::memory_order_relaxed);
        mutex.unlock();
    }

private:
    // A per-thread address names the thread: cheaper to get than its id,
    // which is a library call.
    static const void* thisThread() {
        static thread_local const char token = 0;
        return &token;
    }
    // Only this thread ever stores its own name, so reading it back means this
    // thread holds the lock; any other value, however stale, means it does not.
    bool heldHere() const { return owner.load(std::memory_order_relaxed) == thisThread(); }
    void take() {
        owner.store(thisThread(), std::memory_order_relaxed);
        depth = 1;
    }

    std::mutex mutex;
    std::atomic<const void*> owner{nullptr};
    int depth = 0;  // touched only by the holder
};

struct DisplaySurface {
    mutable SurfaceLock lock;
    std::array<ColourValue, surfaceWidth * surfaceHeight> pixels{};
    int cursorRow = 1, cursorColumn = 1;

    std::deque<std::string> keys;  // oldest first; 1 or 2 bytes each
    bool keyArrived = false;

    int pointerX = -1, pointerY = -1;
    bool active = false;         // the window has the focus
    bool pointerInside = false;  // the pointer is over the client area
    int buttonsDown = 0;         // mask of buttons down now
    int pressedSincePoll = 0;    // buttons that went down since the last poll

    PixelRect dirty;  // pixels changed since the last copyChanged
    DisplayHooks hooks;
};

// Back to the state right after opening: all pixels 0xFF000000, cursor at
// row 1 column 1, no keys, no pointer, the whole image due for presenting.
void resetSurface(DisplaySurface& s);

// ---- operations the program uses -------------------------------------
// Defined below, inline: the field drawing calls it 163,840 times in a row,
// and the call itself would cost more than the store.
inline void writePixel(DisplaySurface& s, int x, int y, ColourValue value);
ColourValue readPixel(const DisplaySurface& s, int x, int y);
void setTextCursor(DisplaySurface& s, int row, int column);
void writeText(DisplaySurface& s, std::string_view bytes, bool lineEnd);
MouseReading pollMouse(DisplaySurface& s);
std::string takeKey(DisplaySurface& s);  // "" when none is waiting
void pause(DisplaySurface& s, int milliseconds);

// ---- set by the window -------------------------------------------------
// Replaces the hooks, under the lock: the window installs its own when it
// opens and takes them back before its thread goes away.
void setHooks(DisplaySurface& s, DisplayHooks hooks);

// ---- fed by the window (display thread) ---------------------------------
void queueKey(DisplaySurface& s, std::string_view entry);  // 1 or 2 bytes
void pointerMoved(DisplaySurface& s, int x, int y);        // client pixels; off-surface = outside
void pointerLeft(DisplaySurface& s);
void buttonChanged(DisplaySurface& s, int buttonBit, bool down);
void activationChanged(DisplaySurface& s, bool active);

// Copies the changed pixels (all of them when `whole`) into `target`, a
// 640 × 256 image whose rows are `targetPitch` pixels apart, and clears the
// change record. Returns the rectangle copied; empty when nothing changed.
// Holds the lock only for the copy.
PixelRect copyChanged(DisplaySurface& s, std::uint32_t* target, int targetPitch, bool whole);

// ---- inline definitions ------------------------------------------------

// Grows the change record to take in a pixel outside it; called by
// writePixel with the lock held (surface.cpp).
void recordPixelChange(DisplaySurface& s, int x, int y);

inline void writePixel(DisplaySurface& s, int x, int y, ColourValue value) {
    if (x < 0 || x >= surfaceWidth || y < 0 || y >= surfaceHeight) return;
    std::lock_guard guard(s.lock);
    s.pixels[y * surfaceWidth + x] = value;
    // Most pixels of a drawing land inside the record already.
    const PixelRect& d = s.dirty;
    if (x >= d.x0 && x < d.x1 && y >= d.y0 && y < d.y1) return;
    recordPixelChange(s, x, y);
}
