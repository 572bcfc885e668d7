// What an X11 desktop publishes for its programs' windows, read from the X
// server (Linux; the Windows window asks Windows for the same).
#pragma once

#include <optional>
#include <vector>

#include "display/desktop_scale.h"
#include "display/placement.h"

struct X11Desktop {
    DesktopStatements scale;             // what it says of the scale
    std::vector<Monitor> monitors;       // the screen's monitors (RandR), if it names any
    std::optional<ScreenPoint> pointer;  // where the pointer is on the screen
};

// GDK_SCALE from the environment, and over a short-lived connection of the
// reader's own to the X server that DISPLAY names: the default screen's X
// settings (from the settings manager's window), the X resources, the
// monitors and the pointer. What is not there (no X server, no settings
// manager, no RandR, a property that vanishes while it is read) states
// nothing; this never fails and never ends the program.
X11Desktop readX11Desktop();
