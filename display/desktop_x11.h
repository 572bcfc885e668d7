// What an X11 desktop publishes of its scale, read from the X server
// (Linux; the Windows window takes its scale from the monitor's DPI).
#pragma once

#include "display/desktop_scale.h"

// GDK_SCALE from the environment, and over a short-lived connection of the
// reader's own to the X server that DISPLAY names, the default screen's X
// settings (from the settings manager's window) and the X resources. What is
// not there (no X server, no settings manager, a property that vanishes while
// it is read) states nothing; this never fails and never ends the program.
DesktopStatements readDesktopStatements();
