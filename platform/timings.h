// Every time the program's behaviour is built on, in one place, each with
// its reason. Header-only constants; the code that uses one says what it does
// with it, this file says why the number is what it is.
#pragma once

#include <chrono>
#include <cstdint>

namespace timings {

using std::chrono::milliseconds;
using std::chrono::seconds;

// ---- the program's loop (app/program.cpp) ---------------------------------

// Each pass of the loop ends with this pause: ten looks a second at the mouse
// and the keys answer a click faster than a user notices, and cost the idle
// program almost nothing.
constexpr milliseconds passPause{100};

// A long pause looks for a key this often, so that a key ends it within this
// time (display/surface.cpp). Pauses shorter than two steps are one sleep.
constexpr milliseconds pauseStep{50};

// ---- the failure report (link/report.cpp) ---------------------------------

// How long the report of a port that would not open stays on screen before
// the program ends by itself: long enough to read its four lines; a key ends
// it sooner.
constexpr milliseconds reportPause{10000};

// ---- the display thread (display/display_thread.cpp) ----------------------

// Changes are presented at most this often: a long drawing is coalesced into
// few updates, and a change still shows well within a frame of the screen.
constexpr milliseconds presentInterval{10};

// How long opening waits for the window to be shown: a window manager shows
// it in a few milliseconds; one that shows it late (started minimised, on
// another desktop) or never must not hold up the port and the field.
constexpr seconds showWait{1};

// How long closing waits for the display thread to end: it needs a few
// milliseconds for the window and the sound device; one held in a wait of the
// window system's own is left to end by itself, so the program can end.
constexpr seconds stopWait{2};

// A wait for events never lasts longer than this, whatever a deadline says:
// the time-out handed to the window system stays far from the ends of its
// range (and from Windows's INFINITE).
constexpr milliseconds longestWait{1000};

// ---- the beep (display/beep_sdl.cpp) ----------------------------------------

// After the last sample of a tone has been handed to the sound device, the
// device's own buffer may still be playing: it is closed only this much
// later, so the end of the tone is never cut off.
constexpr milliseconds beepCloseMargin{150};

// ---- the serial link (link/serial.cpp) ------------------------------------

// A write may take this many times its bytes' time on the wire: the driver
// and the board may fall behind without a byte being given up on. There is no
// upper limit: a cap would cut short bytes that a slow line could still carry.
constexpr std::uint64_t writeBoundFactor = 3;

// ... and never less than this, so that a short message at a high speed is
// not dropped over a moment's scheduling delay.
constexpr milliseconds writeBoundFloor{1000};

// How long closing waits for queued output to go out. The system's own close
// waits for it too, for up to 30 s on a Linux UART or USB adapter whose board
// has stopped taking bytes; the program is ending, so what has not gone out
// by then is discarded instead, and the end comes within half a second.
constexpr milliseconds closingDrain{250};

// While it waits, closing asks for what is still queued this often: a port
// that has drained is let go within this time of its last byte, and the few
// questions cost nothing worth counting.
constexpr milliseconds drainCheck{10};

// How long a write given up on may take to come back from the driver once
// cancelled (Windows, link/serial_win32.cpp). A cancel normally comes back at
// once; a driver that holds it longer keeps the request, which then outlives
// the write, so that neither the next message nor the program's end waits on
// that driver for more than this.
constexpr milliseconds cancelBound{1000};

}  // namespace timings
