#include "display/surface.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "display/font.h"
#include "display/window_system.h"
#include "platform/timings.h"

// The surface's fields: this file's alone, but for the few that writePixel
// reaches inline.
struct SurfaceState : surface_inner::PixelPath {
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

    DisplayHooks hooks;
};

DisplaySurface::DisplaySurface() : state(std::make_unique<SurfaceState>()), pixelPath(state.get()) {}

DisplaySurface::~DisplaySurface() = default;

// The one way into a surface's fields; defined here alone.
struct SurfaceAccess {
    static SurfaceState& of(DisplaySurface& s) { return *s.state; }
    static const SurfaceState& of(const DisplaySurface& s) { return *s.state; }
};

namespace {

using Guard = std::lock_guard<SurfaceLock>;
using State = SurfaceState;

constexpr const char* closeEntry =
    "\xFF"
    "k";

bool onSurface(int x, int y) { return x >= 0 && x < surfaceWidth && y >= 0 && y < surfaceHeight; }

// Grows the change record by one rectangle. The presenter is told only when
// the record goes from empty to non-empty: one wake-up per batch of changes.
void markChanged(State& s, PixelRect r) {
    bool wasClean = s.dirty.empty();
    if (wasClean) {
        s.dirty = r;
    } else {
        s.dirty.x0 = std::min(s.dirty.x0, r.x0);
        s.dirty.y0 = std::min(s.dirty.y0, r.y0);
        s.dirty.x1 = std::max(s.dirty.x1, r.x1);
        s.dirty.y1 = std::max(s.dirty.y1, r.y1);
    }
    if (wasClean && s.hooks.pixelsChanged) s.hooks.pixelsChanged();
}

void drawGlyph(State& s, unsigned char code, int row, int column) {
    const Glyph& glyph = cp437Glyphs[code];
    int left = (column - 1) * cellSize, top = (row - 1) * cellSize;
    for (int dy = 0; dy < cellSize; ++dy) {
        ColourValue* line = &s.pixels[(top + dy) * surfaceWidth + left];
        for (int dx = 0; dx < cellSize; ++dx)
            line[dx] = (glyph[dy] & (0x80 >> dx)) ? textForeground : textBackground;
    }
    markChanged(s, {left, top, left + cellSize, top + cellSize});
}

// Moves the text area up by whole rows until the cursor's row is on it again.
void scrollIntoView(State& s) {
    int excess = s.cursorRow - textRows;
    if (excess <= 0) return;
    int shift = std::min(excess, textRows) * cellSize * surfaceWidth;
    std::copy(s.pixels.begin() + shift, s.pixels.end(), s.pixels.begin());
    std::fill(s.pixels.end() - shift, s.pixels.end(), textBackground);
    s.cursorRow = textRows;
    markChanged(s, {0, 0, surfaceWidth, surfaceHeight});
}

void newLine(State& s) {
    s.cursorColumn = 1;
    ++s.cursorRow;
    scrollIntoView(s);
}

void putGlyph(State& s, unsigned char code) {
    drawGlyph(s, code, s.cursorRow, s.cursorColumn);
    if (++s.cursorColumn > textColumns) newLine(s);
}

void putByte(State& s, unsigned char byte) {
    switch (byte) {
        case 13: s.cursorColumn = 1; break;
        case 10: newLine(s); break;
        case 9:
            do
                putGlyph(s, ' ');
            while ((s.cursorColumn - 1) % 8 != 0);
            break;
        case 8:
            if (s.cursorColumn > 1) --s.cursorColumn;
            break;
        case 7:
            if (s.hooks.beep) s.hooks.beep();
            break;
        default: putGlyph(s, byte); break;
    }
}

bool takeKeyArrival(State& s) {
    Guard g(s.lock);
    bool arrived = s.keyArrived;
    s.keyArrived = false;
    return arrived;
}

void sleepFor(State& s, int ms) {
    if (ms > 0 && s.hooks.sleepMs) s.hooks.sleepMs(ms);
}

void forgetButtons(State& s) {
    s.buttonsDown = 0;
    s.pressedSincePoll = 0;
}

}  // namespace

void resetSurface(DisplaySurface& surface) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    s.pixels.fill(blackPixel);
    s.cursorRow = s.cursorColumn = 1;
    s.keys.clear();
    s.keyArrived = false;
    // An ending request made before the display opened still stands.
    if (s.closeRequested) {
        s.keys.emplace_back(closeEntry);
        s.keyArrived = true;
    }
    s.pointerX = s.pointerY = -1;
    s.active = s.pointerInside = false;
    forgetButtons(s);
    s.dirty = {};
    markChanged(s, {0, 0, surfaceWidth, surfaceHeight});
}

// The rare part of writePixel (inline in the header), under its lock. It
// takes plain coordinates: a PixelRect built at every call site would be
// assembled in memory and read back in a way that stalls on every pixel.
void surface_inner::recordPixelChange(PixelPath& p, int x, int y) {
    markChanged(static_cast<State&>(p), {x, y, x + 1, y + 1});
}

ColourValue readPixel(const DisplaySurface& surface, int x, int y) {
    const State& s = SurfaceAccess::of(surface);
    if (!onSurface(x, y)) return outsidePixel;
    Guard g(s.lock);
    return s.pixels[y * surfaceWidth + x];
}

void setTextCursor(DisplaySurface& surface, int row, int column) {
    State& s = SurfaceAccess::of(surface);
    if (row < 1 || row > textRows || column < 1 || column > textColumns) return;
    Guard g(s.lock);
    s.cursorRow = row;
    s.cursorColumn = column;
}

void writeText(DisplaySurface& surface, std::string_view bytes, LineEnd lineEnd) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    for (char c : bytes)
        putByte(s, static_cast<unsigned char>(c));
    if (lineEnd == LineEnd::yes) {
        putByte(s, 13);
        putByte(s, 10);
    }
}

// A button counts as down when it is down now or went down since the last
// poll, so a click shorter than the poll interval is still seen once.
MouseReading pollMouse(DisplaySurface& surface) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    int pressed = s.pressedSincePoll;
    s.pressedSincePoll = 0;
    if (!s.active || !s.pointerInside) return {};
    return {s.pointerX, s.pointerY, s.buttonsDown | pressed};
}

std::string takeKey(DisplaySurface& surface) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    s.keyArrived = false;
    if (s.keys.empty()) return {};
    std::string key = std::move(s.keys.front());
    s.keys.pop_front();
    return key;
}

// Long pauses check for a key every step (50 ms) and end early at a check
// when a key has arrived; the key itself stays queued for takeKey. After the
// last check the rest of the pause (one to two steps) is one sleep: nothing
// looks in between, and each wake-up costs the idle program CPU.
void pause(DisplaySurface& surface, int milliseconds) {
    State& s = SurfaceAccess::of(surface);
    constexpr int step = int(timings::pauseStep.count());
    if (milliseconds < 2 * step) {
        sleepFor(s, milliseconds);
        return;
    }
    for (int remaining = milliseconds;; remaining -= step) {
        if (takeKeyArrival(s)) return;
        if (remaining - step <= step) {
            sleepFor(s, remaining);
            return;
        }
        sleepFor(s, step);
    }
}

void setHooks(DisplaySurface& surface, DisplayHooks hooks) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    s.hooks = std::move(hooks);
}

void queueKey(DisplaySurface& surface, std::string_view entry) {
    State& s = SurfaceAccess::of(surface);
    if (entry.empty() || entry.size() > 2) return;
    Guard g(s.lock);
    if (s.keys.size() >= keyQueueLimit) s.keys.pop_front();
    s.keys.emplace_back(entry);
    s.keyArrived = true;
    if (s.keyQueued) s.keyQueued();
}

void queueCloseEntry(DisplaySurface& surface) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    s.closeRequested = true;
    queueKey(surface, closeEntry);
}

void setKeyQueuedCallback(DisplaySurface& surface, std::function<void()> keyQueued) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    s.keyQueued = std::move(keyQueued);
}

void pointerMoved(DisplaySurface& surface, int x, int y) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    s.pointerInside = onSurface(x, y);
    if (s.pointerInside) {
        s.pointerX = x;
        s.pointerY = y;
    }
}

void pointerLeft(DisplaySurface& surface) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    s.pointerInside = false;
}

void buttonChanged(DisplaySurface& surface, int buttonBit, bool down) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    if (down) {
        s.buttonsDown |= buttonBit;
        // A press the program cannot see (window inactive, pointer outside)
        // is not remembered: the activating click must not pick later.
        if (s.active && s.pointerInside) s.pressedSincePoll |= buttonBit;
    } else {
        s.buttonsDown &= ~buttonBit;
    }
}

void activationChanged(DisplaySurface& surface, bool active) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    s.active = active;
    forgetButtons(s);
}

SurfaceHold::SurfaceHold(DisplaySurface& s) : surface(s) { SurfaceAccess::of(surface).lock.lock(); }

SurfaceHold::~SurfaceHold() { SurfaceAccess::of(surface).lock.unlock(); }

PixelRect copyChanged(DisplaySurface& surface, std::uint32_t* target, int targetPitch, bool whole) {
    State& s = SurfaceAccess::of(surface);
    Guard g(s.lock);
    PixelRect r = whole ? PixelRect{0, 0, surfaceWidth, surfaceHeight} : s.dirty;
    s.dirty = {};
    if (r.empty()) return r;
    for (int y = r.y0; y < r.y1; ++y)
        std::copy_n(&s.pixels[y * surfaceWidth + r.x0], r.x1 - r.x0, target + y * targetPitch + r.x0);
    return r;
}
