#include "display/desktop_x11.h"

#include <X11/Xlib.h>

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

}  // namespace

DesktopStatements readDesktopStatements() {
    DesktopStatements said;
    said.gdkScale = statedScale(std::getenv("GDK_SCALE"));
    // A connection of its own, made and closed before the window exists: the
    // window is then created at its final size at once, and nothing here
    // touches SDL's connection.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return said;
    requestFailed = false;
    XErrorHandler previous = XSetErrorHandler(noteFailure);
    XSettingsScale settings = settingsOf(display);
    said.windowScalingFactor = settings.windowScalingFactor;
    said.settingsDpi1024 = settings.dpi1024;
    // Xlib reads RESOURCE_MANAGER once, as it connects.
    if (const char* resources = XResourceManagerString(display)) said.resourceDpi1024 = resourceDpi1024(resources);
    XSync(display, False);  // any failure reaches the handler above, not the one before it
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return said;
}
