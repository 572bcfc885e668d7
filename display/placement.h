// Where the window goes on a screen of several monitors: on the monitor that
// holds the pointer (where the user is looking), else on the primary one,
// centred there and kept inside it where it fits, never across the seam
// between two. Areas are in screen pixels, as PixelRects (x1, y1 exclusive).
//
// Platform-free; the X11 window reads the monitors and the pointer
// (desktop_x11.h).
#pragma once

#include <optional>
#include <vector>

#include "display/surface.h"

struct Monitor {
    PixelRect area;
    bool primary = false;
};

struct ScreenPoint {
    int x = 0, y = 0;
};

// The monitor that holds `pointer` (of several, as where a monitor made for
// a whole output spans those a user split it into, the smallest), else the
// primary one, else the first; none when there are no monitors with an area.
std::optional<PixelRect> windowMonitor(const std::vector<Monitor>& monitors, std::optional<ScreenPoint> pointer);

// Where both areas overlap (empty when they do not).
PixelRect overlap(PixelRect a, PixelRect b);

// The top-left corner that centres a `width` × `height` window in `area`;
// a window larger than the area starts at its left or top edge, so that its
// title bar and left end stay on it.
ScreenPoint centredIn(PixelRect area, int width, int height);
