#include "display/desktop_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <string>

namespace {

// Xlib reports a failed request (the settings manager's window gone between
// finding and reading it) to one handler for the whole process, whose default
// ends the program. The reader's own handler only notes it, and is in place
// only while the reader's connection has requests out.
bool requestFailed = false;
int noteFailure(Display*, XErrorEvent*) {
    requestFailed = true;
    return 0;
}

// The largest X settings property read: a settings manager's is a few
// kilobytes. In 32-bit units, as Xlib counts.
constexpr long settingsLimit = 64 * 1024;

XSettingsScale settingsOf(Display* display) {
    std::string selectionName = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    Atom selection = XInternAtom(display, selectionName.c_str(), False);
    Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Window manager = XGetSelectionOwner(display, selection);
    if (manager == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, manager, property, 0, settingsLimit, False, AnyPropertyType, &type,
                                    &format, &count, &left, &data);
    XSettingsScale found;
    if (status == Success && !requestFailed && data != nullptr && format == 8) found = readXSettings(data, count);
    if (data != nullptr) XFree(data);
    return found;
}

// RandR's monitors (1.5): what the server or the user (xrandr --setmonitor)
// describes as one screen each, which may split an output or join several.
std::vector<Monitor> monitorsOf(Display* display) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 105)
        return {};
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    std::vector<Monitor> monitors;
    for (int i = 0; info != nullptr && i < count; ++i) {
        const XRRMonitorInfo& m = info[i];
        monitors.push_back({{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
    }
    if (info != nullptr) XRRFreeMonitors(info);
    return monitors;
}

std::optional<ScreenPoint> pointerOf(Display* display) {
    Window root = None, child = None;
    int x = 0, y = 0, inWindowX = 0, inWindowY = 0;
    unsigned mask = 0;
    // False: the pointer is on another screen of this server.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &inWindowX, &inWindowY, &mask))
        return std::nullopt;
    return ScreenPoint{x, y};
}

}  // namespace

X11Desktop readX11Desktop() {
    X11Desktop desktop;
    desktop.scale.gdkScale = statedScale(std::getenv("GDK_SCALE"));
    // A connection of its own, made and closed before the window exists: the
    // window is then created at its final size and place at once, and
    // nothing here touches SDL's connection.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return desktop;
    requestFailed = false;
    XErrorHandler previous = XSetErrorHandler(noteFailure);
    XSettingsScale settings = settingsOf(display);
    desktop.scale.windowScalingFactor = settings.windowScalingFactor;
    desktop.scale.settingsDpi1024 = settings.dpi1024;
    // Xlib reads RESOURCE_MANAGER once, as it connects.
    if (const char* resources = XResourceManagerString(display))
        desktop.scale.resourceDpi1024 = resourceDpi1024(resources);
    desktop.monitors = monitorsOf(display);
    desktop.pointer = pointerOf(display);
    XSync(display, False);  // any failure reaches the handler above, not the one before it
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return desktop;
}
