// The whole-number scale an X11 desktop asks its programs for, from what it
// publishes, read in a fixed order (the first that states a usable scale
// wins):
//
//   1. GDK_SCALE, the user's own explicit choice;
//   2. Gdk/WindowScalingFactor in the X settings (GNOME and Xfce at 200 %);
//   3. Xft.dpi in the X resources (xrdb; a bare window manager's HiDPI
//      set-up), by the same DPI rule as on Windows (scaleForDpi);
//   4. Xft/DPI in the X settings, in 1024ths of a DPI, by the same rule;
//   5. else 1.
//
// Platform-free: the bytes come from the X server (desktop_x11.cpp), and
// the tests hand in their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// What the X settings (the _XSETTINGS_SETTINGS property of the settings
// manager's window) say of the scale; either may be missing.
struct XSettingsScale {
    std::optional<int> windowScalingFactor;  // Gdk/WindowScalingFactor as stated
    std::optional<int> dpi1024;              // Xft/DPI, in 1024ths of a DPI
};

// Reads the integer settings Gdk/WindowScalingFactor and Xft/DPI out of the
// property's bytes, in the byte order the property states. Settings of any
// other name or type are stepped over; a property that is cut short, or
// states an unknown byte order or type, gives what was read before the fault
// (a name of the right spelling with a body that runs past the end counts
// as not there).
XSettingsScale readXSettings(const unsigned char* bytes, std::size_t size);

// The Xft.dpi resource in the X resources' text (the RESOURCE_MANAGER
// property: lines of `name:value`), in 1024ths of a DPI: a positive decimal
// number, with or without a fraction ("192", "144.5"), blanks around it
// allowed. None when no line names Xft.dpi or its value is no such number;
// of several lines the last counts, as in the X resource database.
std::optional<int> resourceDpi1024(std::string_view resources);

// GDK_SCALE's text as a scale: a whole number 1 … maxScale in plain decimal
// digits; anything else states nothing.
std::optional<int> statedScale(const char* text);

// Everything a desktop publishes, as read from the environment and the X
// server (each nullopt where it says nothing).
struct DesktopStatements {
    std::optional<int> gdkScale;             // statedScale(GDK_SCALE)
    std::optional<int> windowScalingFactor;  // from the X settings
    std::optional<int> resourceDpi1024;      // Xft.dpi
    std::optional<int> settingsDpi1024;      // Xft/DPI
};

// The scale the desktop asks for, in the order above: 1 … maxScale.
int desktopScale(const DesktopStatements& said);
