// The window on SDL2 (Linux). This is the only file of the program that talks
// to SDL, and every SDL call in it runs on the display thread, which owns SDL
// from SDL_Init to SDL_Quit (see display/window_system.h).
//
// Besides what the display thread schedules, the window has a deadline of its
// own (windowDeadline) while the beep's audio device is open: it is closed
// once a beep has played (display/beep_sdl.cpp).
//
// Waiting on X11. SDL's own wait (SDL_WaitEvent) lets SDL_PushEvent, and the
// events SDL itself queues while it waits, wake it with a message to the
// window sent over a second X connection of SDL's. Nothing orders that
// connection's requests with the window's destruction on the first: when the
// X server takes a wake-up only after the window is gone, it answers
// BadWindow, and Xlib's default handler, reading that answer when SDL closes
// the connection, ends the process with status 1. So on X11 the display
// thread waits by itself, with poll() on the X connection and on a wake-up
// of its own (platform/wake_up.h) that other threads raise; SDL never waits,
// and so sends no wake-ups, and no other thread calls SDL at all. Other video
// drivers (Wayland) keep SDL's wait, and other threads wake it through
// SDL_PushEvent.
//
// The scale an X11 desktop asks for (GDK_SCALE, its X settings, Xft.dpi:
// display/desktop_scale.h), held to what fits the work area of the monitor
// the window goes on, gives the window's scale (display/scale.h): the window
// is 640k × 256k, each image pixel a k × k block drawn here by hand, never by
// SDL's render scaling, which may smooth. The window goes on the monitor
// that holds the pointer, else the primary one, centred there
// (display/placement.h). On Wayland the compositor places and scales the
// window itself, and its k is 1.
//
// Wayland. SDL's Wayland driver has no window image of its own: the image is
// a texture that SDL draws, 1:1, with OpenGL ES, so the framebuffer there is
// the accelerated one (on X11 a plain X image). Where the compositor draws no
// frame, SDL draws libdecor's (its cairo plug-in, which Debian's SDL
// recommends). A window that gets no image at all would never show the field
// nor see a key, so it counts as no window: the run ends with status 1.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/beep.h"
#include "display/desktop_x11.h"
#include "display/keys.h"
#include "display/placement.h"
#include "display/scale.h"
#include "display/window_system.h"
#include "platform/abrupt_end.h"
#include "platform/utf8.h"
#include "platform/wake_up.h"

namespace {

using Clock = DisplayClock;
using std::chrono::milliseconds;

}  // namespace

// ---- the window -------------------------------------------------------------

struct SystemWindow {
    DisplayThread* thread = nullptr;
    DisplaySurface* surface = nullptr;
    SDL_Window* window = nullptr;
    SDL_Cursor* cursor = nullptr;
    int scale = 1;              // each image pixel a scale × scale block of the window's
    bool suppressText = false;  // the last key-down was an Alt combination or queued its own entry
    Beeper* beeper = nullptr;

    // On X11 the thread's own wait: the X connection, and the wake-up other
    // threads raise. Without either, SDL's wait.
    Display* xDisplay = nullptr;
    WakeUp wake;
    bool xSaverSuspended = false;  // the X server's own saver held off through xDisplay

    // What windowImage gave out, for showRect.
    SDL_Surface* target = nullptr;
    bool direct = false;                 // copyChanged wrote into target itself
    std::vector<std::uint32_t> staging;  // else here, to be scaled or converted
    std::vector<std::uint32_t> scaled;   // the staging image scaled, when SDL's takes no XRGB8888 as it is
};

namespace {

// ---- input --------------------------------------------------------------

// A position in window pixels, handed on in image pixels.
void pointerAt(SystemWindow& w, int x, int y) {
    pointerMoved(*w.surface, windowToImage(x, w.scale), windowToImage(y, w.scale));
}

// SDL numbers the buttons left 1, middle 2, right 3, X1 4, X2 5.
int buttonBit(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return leftButton;
        case SDL_BUTTON_RIGHT: return rightButton;
        case SDL_BUTTON_MIDDLE: return middleButton;
        case SDL_BUTTON_X1: return extraButton1;
        case SDL_BUTTON_X2: return extraButton2;
        default: return 0;
    }
}

// The keypad's keys stand for the cursor block while Num Lock is off
// (keypadCentre has no code).
std::optional<SpecialKey> keypadKey(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_KP_7: return SpecialKey::home;
        case SDL_SCANCODE_KP_8: return SpecialKey::up;
        case SDL_SCANCODE_KP_9: return SpecialKey::pageUp;
        case SDL_SCANCODE_KP_4: return SpecialKey::left;
        case SDL_SCANCODE_KP_5: return SpecialKey::keypadCentre;
        case SDL_SCANCODE_KP_6: return SpecialKey::right;
        case SDL_SCANCODE_KP_1: return SpecialKey::end;
        case SDL_SCANCODE_KP_2: return SpecialKey::down;
        case SDL_SCANCODE_KP_3: return SpecialKey::pageDown;
        case SDL_SCANCODE_KP_0: return SpecialKey::insert;
        case SDL_SCANCODE_KP_PERIOD: return SpecialKey::del;
        default: return std::nullopt;
    }
}

// `typed`: the key produced a character, so a keypad key is a digit or the
// decimal point, not a cursor key.
std::optional<SpecialKey> specialKey(SDL_Scancode code, bool typed) {
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return SpecialKey(int(SpecialKey::f1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        case SDL_SCANCODE_HOME: return SpecialKey::home;
        case SDL_SCANCODE_UP: return SpecialKey::up;
        case SDL_SCANCODE_PAGEUP: return SpecialKey::pageUp;
        case SDL_SCANCODE_LEFT: return SpecialKey::left;
        case SDL_SCANCODE_RIGHT: return SpecialKey::right;
        case SDL_SCANCODE_END: return SpecialKey::end;
        case SDL_SCANCODE_DOWN: return SpecialKey::down;
        case SDL_SCANCODE_PAGEDOWN: return SpecialKey::pageDown;
        case SDL_SCANCODE_INSERT: return SpecialKey::insert;
        case SDL_SCANCODE_DELETE: return SpecialKey::del;
        default: return typed ? std::nullopt : keypadKey(code);
    }
}

// The control characters that arrive as key-downs (text input leaves them
// out): Enter, Escape, Tab, Backspace and Ctrl-letter. "" for anything else.
std::string controlEntry(SDL_Keycode sym, bool ctrl) {
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return "\r";
        case SDLK_ESCAPE: return "\x1B";
        case SDLK_TAB: return "\t";
        case SDLK_BACKSPACE: return "\b";
        default: break;
    }
    if (ctrl && sym >= SDLK_a && sym <= SDLK_z) return std::string(1, char(sym - SDLK_a + 1));
    return "";
}

// The entry a key-down queues, or "". Left Alt held without Ctrl swallows the
// key; right Alt is AltGr on many layouts and is left to the text input.
std::string keyDownEntry(const SDL_Keysym& key, bool typed, bool& altCombination) {
    bool leftAlt = (key.mod & KMOD_LALT) != 0;
    bool ctrl = (key.mod & KMOD_CTRL) != 0;
    bool shift = (key.mod & KMOD_SHIFT) != 0;
    altCombination = leftAlt && !ctrl;
    if (altCombination) return "";
    if (auto special = specialKey(key.scancode, typed)) return specialKeyEntry(*special, shift, ctrl, leftAlt);
    return controlEntry(key.sym, ctrl);
}

// Whether the text a key-down typed is already queued behind it: SDL queues
// both from the same X event, before anything of the next key. This, not
// SDL's record of Num Lock (which can disagree with the X server's), tells a
// keypad digit from a keypad cursor key, just as every other program sees it.
bool textFollows() {
    SDL_Event next[4];
    int n = SDL_PeepEvents(next, 4, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < n; ++i) {
        if (next[i].type == SDL_TEXTINPUT) return true;
        if (next[i].type == SDL_KEYDOWN || next[i].type == SDL_KEYUP) return false;
    }
    return false;
}

// The keys of the typing block: letters, digits, punctuation and space.
bool typingKey(SDL_Scancode code) {
    return (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_0) ||
           (code >= SDL_SCANCODE_SPACE && code <= SDL_SCANCODE_SLASH) || code == SDL_SCANCODE_NONUSBACKSLASH;
}

// A key of the typing block that types nothing, with no Ctrl, Alt or logo
// key held, is a dead key: the layout waits for the next key to make its
// character. It counts as a key without a code.
bool deadKey(const SDL_Keysym& key) {
    return typingKey(key.scancode) && (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0 && !textFollows();
}

void handleKeyDown(SystemWindow& w, const SDL_KeyboardEvent& e) {
    bool typed = keypadKey(e.keysym.scancode) && textFollows();
    bool altCombination = false;
    std::string entry = keyDownEntry(e.keysym, typed, altCombination);
    // SDL still sends text for Alt-letter; and text for a key that has queued
    // its own entry here would count it twice.
    w.suppressText = altCombination || !entry.empty();
    if (!entry.empty())
        queueKey(*w.surface, entry);
    else if (!altCombination && deadKey(e.keysym))
        queueKey(*w.surface, unknownKeyEntry);
}

void queueTyped(void* surface, std::string_view entry) { queueKey(*static_cast<DisplaySurface*>(surface), entry); }

void handleText(SystemWindow& w, const SDL_TextInputEvent& e) {
    if (w.suppressText) return;
    forEachTypedCharacter(e.text, queueTyped, w.surface);
}

// An input method (IBus, Fcitx) composing takes the keys before they become
// key-downs and shows what it has so far as editing text; each such step was
// a key press, which counts as a key without a code.
void handleEditing(SystemWindow& w, const SDL_TextEditingEvent& e) {
    if (e.text[0] != '\0') queueKey(*w.surface, unknownKeyEntry);
}

void handleWindowEvent(SystemWindow& w, const SDL_WindowEvent& e) {
    DisplaySurface& s = *w.surface;
    switch (e.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: windowExposed(*w.thread, w); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: windowActivationChanged(*w.thread, w, true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: windowActivationChanged(*w.thread, w, false); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: windowHidden(*w.thread, w); break;
        case SDL_WINDOWEVENT_TAKE_FOCUS: SDL_SetWindowInputFocus(w.window); break;
        case SDL_WINDOWEVENT_ENTER: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            pointerAt(w, x, y);
            break;
        }
        case SDL_WINDOWEVENT_LEAVE: pointerLeft(s); break;
        case SDL_WINDOWEVENT_CLOSE: queueCloseEntry(s); break;  // the window stays open
        default: break;
    }
}

void handleMouseButton(SystemWindow& w, const SDL_MouseButtonEvent& e) {
    int bit = buttonBit(e.button);
    if (bit == 0) return;
    pointerAt(w, e.x, e.y);  // where the press happened, should no motion have told us
    buttonChanged(*w.surface, bit, e.state == SDL_PRESSED);
}

void handleEvent(SystemWindow& w, const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION: pointerAt(w, e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: handleMouseButton(w, e.button); break;
        case SDL_KEYDOWN: handleKeyDown(w, e.key); break;
        case SDL_TEXTINPUT: handleText(w, e.text); break;
        case SDL_TEXTEDITING: handleEditing(w, e.edit); break;
        case SDL_WINDOWEVENT: handleWindowEvent(w, e.window); break;
        case SDL_QUIT: queueCloseEntry(*w.surface); break;
        default: break;  // wake-ups carry nothing: the flags say what to do
    }
}

// ---- starting and stopping ------------------------------------------------

// Drivers that show nothing: with one of them the window would be invisible
// and no key could ever end the program, so they count as no display.
bool showsNothing(const std::string& name) { return name == "offscreen" || name == "dummy" || name == "evdev"; }

// SDL falls back on drivers that show nothing when no window system is
// reachable. Offer SDL only the others; an explicit SDL_VIDEODRIVER in the
// environment still takes precedence over this hint, so the driver SDL chose
// is checked again once it is running. Wayland cannot be reached without its
// environment, and trying anyway makes its library print a complaint, so it
// is left out then.
bool offerDriver(const std::string& name) {
    if (showsNothing(name)) return false;
    if (name == "wayland")
        return std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
    return true;
}

std::string visibleVideoDrivers() {
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        std::string name = SDL_GetVideoDriver(i);
        if (!offerDriver(name)) continue;
        list += (list.empty() ? "" : ",") + name;
    }
    return list;
}

// The window's class (WM_CLASS), which docks and task bars use to tie the
// window to its desktop entry: the entry's StartupWMClass names the same.
// Without it SDL would take the program file's name, which a user may change.
// SDL 2 takes it from the environment variable of this name alone (a hint of
// the name is not read); a class the user has set there stays.
// No other thread reads the environment meanwhile: the program thread waits
// for the window to open, and the signal watcher reads only its pipe.
constexpr const char* windowClass = "huelink";

// What the desktop's screen saver lists as holding it off (SDL inhibits it
// over D-Bus): the program by its name, and what it is doing.
constexpr const char* activityName = "Sending colours to a board";

void setHints(const std::string& videoDrivers) {
    setenv("SDL_VIDEO_X11_WMCLASS", windowClass, 0);
    // A TrueColor visual. On the DirectColor one SDL would otherwise pick,
    // mutter (GNOME on X11) draws the frame black, its title and close button
    // unseen; the field is the same on both. Read from the environment alone,
    // like the class; a value the user has set stays.
    setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDrivers.c_str());
    SDL_SetHint(SDL_HINT_APP_NAME, windowClass);
    SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, activityName);
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // the close button only queues its entry
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT, SIGTERM and SIGHUP are ours (signals_posix.cpp)
}

// The icon the task bar and the window list show. SDL copies it into the
// window's property; the surface only lends it the pixels, a copy of them as
// SDL wants them writable.
void setWindowIcon(SDL_Window* window, const RgbaImage& icon) {
    if (icon.width <= 0 || icon.height <= 0) return;
    std::vector<std::uint8_t> pixels = icon.pixels;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;  // the window goes without an icon of its own
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// Where the window goes and at which scale.
struct Placement {
    int scale = 1;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
};

PixelRect areaOf(const SDL_Rect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }

// SDL's displays (one per output) as monitors, for a server that names no
// monitors of its own; SDL's first display is the primary one.
std::vector<Monitor> sdlDisplays() {
    std::vector<Monitor> monitors;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0) monitors.push_back({areaOf(bounds), i == 0});
    }
    return monitors;
}

// The work area on `monitor`: that of the SDL display that holds the
// monitor's centre (the screen less the panels that the window manager
// states), on the monitor; the monitor whole where SDL knows no work area
// there.
PixelRect workArea(PixelRect monitor) {
    int centreX = monitor.x0 + (monitor.x1 - monitor.x0) / 2, centreY = monitor.y0 + (monitor.y1 - monitor.y0) / 2;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds, usable;
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || SDL_GetDisplayUsableBounds(i, &usable) != 0) continue;
        PixelRect display = areaOf(bounds);
        if (centreX < display.x0 || centreX >= display.x1 || centreY < display.y0 || centreY >= display.y1) continue;
        PixelRect area = overlap(monitor, areaOf(usable));
        return area.empty() ? monitor : area;
    }
    return monitor;
}

// On X11: the desktop's scale, held to what fits the work area of the
// monitor that holds the pointer (else the primary one), and the window
// centred there. The window manager's frame is not known before it has
// framed the window, so the client area alone is held to the work area.
Placement x11Placement() {
    X11Desktop desktop = readX11Desktop();
    std::vector<Monitor> monitors = desktop.monitors.empty() ? sdlDisplays() : desktop.monitors;
    std::optional<PixelRect> monitor = windowMonitor(monitors, desktop.pointer);
    Placement p;
    p.scale = desktopScale(desktop.scale);
    if (!monitor) return p;
    PixelRect area = workArea(*monitor);
    p.scale = fittingScale(p.scale, area.x1 - area.x0, area.y1 - area.y0, 0, 0);
    ScreenPoint at = centredIn(area, surfaceWidth * p.scale, surfaceHeight * p.scale);
    p.x = at.x;
    p.y = at.y;
    return p;
}

// Whether the environment names no desktop display at all: started from a
// text console, a plain ssh session or a service, not from a desktop.
bool noDisplayNamed() {
    auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY");
}

// Why SDL could not start, in words a user knows when nothing names a
// display (SDL's own words then list only the drivers it tried: "x11,KMSDRM
// not available"), with SDL's words after them.
std::string startFailure(const std::string& sdlWhy) {
    if (!noDisplayNamed()) return sdlWhy;
    return "no display found: DISPLAY and WAYLAND_DISPLAY are not set, so there is no desktop to show the window "
           "on (start huelink from the desktop, or over ssh -X) (SDL: " +
           sdlWhy + ")";
}

// SDL, the window, its cursor; "" on success, else SDL's reason, with
// everything made so far undone.
std::string openWindow(SystemWindow& w, const std::string& title) {
    // An empty list would let SDL pick from all drivers again.
    std::string drivers = visibleVideoDrivers();
    if (drivers.empty()) return "SDL has no video driver that shows a window";
    setHints(drivers);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::string why = startFailure(SDL_GetError());
        SDL_Quit();
        return why;
    }
    const char* current = SDL_GetCurrentVideoDriver();
    std::string chosen = current != nullptr ? current : "";
    if (showsNothing(chosen)) {
        SDL_Quit();
        return "SDL's video driver \"" + chosen + "\" shows no window";
    }
    bool x11 = chosen == "x11";
    // Read as the window's image is first made (a user's setting in the
    // environment still goes before it).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, x11 ? "0" : "1");
    Placement place = x11 ? x11Placement() : Placement{};
    w.scale = place.scale;
    int width = surfaceWidth * w.scale, height = surfaceHeight * w.scale;
    // Hidden for now: showing it waits for the window manager (showWindow).
    w.window = SDL_CreateWindow(title.c_str(), place.x, place.y, width, height, SDL_WINDOW_HIDDEN);
    if (w.window == nullptr) {
        std::string why = SDL_GetError();
        SDL_Quit();
        return why;
    }
    // One size only. On X11 SDL already states it as the smallest and the
    // largest size (and setting them again moves the window under weston);
    // a Wayland compositor is told here.
    if (!x11) {
        SDL_SetWindowMinimumSize(w.window, width, height);
        SDL_SetWindowMaximumSize(w.window, width, height);
    }
    if (SDL_GetWindowSurface(w.window) == nullptr) {
        std::string why = "SDL gives the window no image to draw in";
        if (const char* error = SDL_GetError(); *error != '\0') why += std::string(": ") + error;
        SDL_DestroyWindow(w.window);
        SDL_Quit();
        return why;
    }
    setWindowIcon(w.window, windowIcon(*w.thread));
    w.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (w.cursor != nullptr) SDL_SetCursor(w.cursor);
    // SDL's inhibit, which the X server drops by itself should the process die.
    SDL_DisableScreenSaver();
    SDL_StartTextInput();
    return "";
}

// The X connection beneath the window; nullptr on any other video driver.
Display* xConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// ---- the X display going away ------------------------------------------------
//
// Xlib ends the process with exit(1) when the X connection breaks (the X
// server ended, xkill) and when the server refuses a request (a window that
// another program destroyed), after lines of its own that quote the server
// raw. These handlers say it in one line of the program's and end with the
// same status through endAbruptly (platform/abrupt_end.h), which first lets
// go of what would outlive the program (the serial port's exclusive mark,
// app/program.cpp). Xlib calls them on the display thread, the only one
// that uses the connection; the program thread may be anywhere meanwhile,
// so nothing of its is destroyed under it.

int onConnectionLost(Display* display) {
    std::fprintf(stderr,
                 "huelink: the connection to the X display %s was lost (the X server ended, or it closed the "
                 "program's connection)\n",
                 printable(DisplayString(display)).c_str());
    endAbruptly(1);
}

int onRequestRefused(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr,
                 "huelink: the X display refused a request (%s); the window may have been destroyed by another "
                 "program\n",
                 printable(text).c_str());
    endAbruptly(1);
}

// Once the window exists: SDL has installed handlers of its own by then,
// and those it sets for a moment around calls it expects to fail put these
// back afterwards.
void takeOverXlibErrors() {
    XSetIOErrorHandler(onConnectionLost);
    XSetErrorHandler(onRequestRefused);
}

// Whether the thread waits by itself (on X11) rather than in SDL's wait.
bool ownWait(const SystemWindow& w) { return w.wake.handle >= 0; }

void startOwnWait(SystemWindow& w) {
    w.xDisplay = xConnection(w.window);
    if (w.xDisplay == nullptr) return;
    w.wake = makeWakeUp();
    takeOverXlibErrors();
}

// SDL's inhibit goes to the desktop's screen saver over D-Bus where there is
// one, and then leaves the X server's own saver running, which still blanks
// the screen after its time-out; so it is held off here too, through SDL's
// connection. The server releases a suspension by itself when the
// connection ends, so a program that dies leaves the saver as it was (which
// turning the saver off with XSetScreenSaver would not).
void suspendXSaver(SystemWindow& w) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (w.xDisplay == nullptr || !XScreenSaverQueryExtension(w.xDisplay, &event, &error) ||
        !XScreenSaverQueryVersion(w.xDisplay, &major, &minor) || major * 100 + minor < 101)
        return;
    XScreenSaverSuspend(w.xDisplay, True);
    w.xSaverSuspended = true;
}

void resumeXSaver(SystemWindow& w) {
    if (!w.xSaverSuspended) return;
    XScreenSaverSuspend(w.xDisplay, False);
    XFlush(w.xDisplay);
    w.xSaverSuspended = false;
}

// One event from SDL's queue, once SDL has taken in what the window system
// has sent. Pumping also sends out what Xlib still holds of our requests.
bool takeEvent(SDL_Event& e) {
    SDL_PumpEvents();
    return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

// Waits until the X server has sent something, the wake-up is raised or
// `timeoutMs` has passed. Right after a pump that found nothing: SDL has then
// read every event the connection had, so the socket shows the next one,
// unless Xlib has queued some already (the queue is read here without Xlib's
// lock, which is sound because only this thread uses this connection).
void waitOnConnection(SystemWindow& w, int timeoutMs) {
    if (QLength(w.xDisplay) > 0) return;
    pollfd watched[2] = {{ConnectionNumber(w.xDisplay), POLLIN, 0}, {int(w.wake.handle), POLLIN, 0}};
    poll(watched, 2, timeoutMs);
    // Lowered before the display thread looks at its flags again.
    if ((watched[1].revents & POLLIN) != 0) lowerWakeUp(w.wake);
}

// The thread's own wait: an event already queued, else one that comes
// within the time-out.
bool waitOwn(SystemWindow& w, int timeoutMs, SDL_Event& e) {
    if (takeEvent(e)) return true;
    waitOnConnection(w, timeoutMs);
    return takeEvent(e);
}

bool waitInSdl(int timeoutMs, SDL_Event& e) {
    return timeoutMs == noTimeout ? SDL_WaitEvent(&e) == 1 : SDL_WaitEventTimeout(&e, timeoutMs) == 1;
}

// Whether SDL's image of the window takes the image at `scale` as it is:
// XRGB8888, large enough, written without locking.
bool takesImageAsIs(const SDL_Surface& target, int scale) {
    return target.format->format == SDL_PIXELFORMAT_XRGB8888 && target.w >= surfaceWidth * scale &&
           target.h >= surfaceHeight * scale && target.pitch % 4 == 0 && !SDL_MUSTLOCK(&target);
}

// Converts rectangle `r` of `from` (XRGB8888, rows `pitch` pixels apart, in
// window pixels) into SDL's image, clipped to it (the window manager may have
// made the window smaller). false when nothing of it is left to show.
bool convertInto(SDL_Surface* target, const std::uint32_t* from, int pitch, PixelRect& r) {
    r.x1 = std::min(r.x1, target->w);
    r.y1 = std::min(r.y1, target->h);
    if (r.empty() || SDL_LockSurface(target) != 0) return false;
    const std::uint32_t* first = from + std::size_t(r.y0) * std::size_t(pitch) + r.x0;
    auto* to = static_cast<std::uint8_t*>(target->pixels) + std::size_t(r.y0) * target->pitch +
               std::size_t(r.x0) * target->format->BytesPerPixel;
    SDL_ConvertPixels(r.x1 - r.x0, r.y1 - r.y0, SDL_PIXELFORMAT_XRGB8888, first, pitch * 4, target->format->format, to,
                      target->pitch);
    SDL_UnlockSurface(target);
    return true;
}

// Puts rectangle `r` of the staging image into SDL's at the window's scale;
// `r` becomes the window pixels that show it. false when nothing of it is
// left to show.
bool showStaged(SystemWindow& w, PixelRect& r) {
    if (w.scale == 1) return convertInto(w.target, w.staging.data(), surfaceWidth, r);
    if (takesImageAsIs(*w.target, w.scale)) {
        scaleRect(w.staging.data(), surfaceWidth, r, w.scale, static_cast<std::uint32_t*>(w.target->pixels),
                  w.target->pitch / 4);
        r = scaledRect(r, w.scale);
        return true;
    }
    int pitch = surfaceWidth * w.scale;
    w.scaled.resize(std::size_t(pitch) * std::size_t(surfaceHeight * w.scale));
    scaleRect(w.staging.data(), surfaceWidth, r, w.scale, w.scaled.data(), pitch);
    r = scaledRect(r, w.scale);
    return convertInto(w.target, w.scaled.data(), pitch, r);
}

}  // namespace

// ---- the window system's part of display/window_system.h ---------------------

SystemWindow* startWindow(DisplayThread& thread, DisplaySurface& surface, const std::string& title, std::string& why) {
    auto w = std::make_unique<SystemWindow>();
    w->thread = &thread;
    w->surface = &surface;
    why = openWindow(*w, title);
    if (!why.empty()) return nullptr;
    startOwnWait(*w);
    suspendXSaver(*w);
    w->beeper = makeBeeper();
    return w.release();
}

// On X11, SDL_ShowWindow returns only once the window manager has mapped the
// window, which it may do late or never: hence not in startWindow.
void showWindow(SystemWindow& w) {
    SDL_ShowWindow(w.window);
    SDL_RaiseWindow(w.window);
}

std::optional<Clock::time_point> windowDeadline(SystemWindow& w) { return beeperDeadline(*w.beeper); }

void waitForEvents(SystemWindow& w, int timeoutMs) {
    SDL_Event e;
    bool arrived = ownWait(w) ? waitOwn(w, timeoutMs, e) : waitInSdl(timeoutMs, e);
    if (arrived) handleEvent(w, e);
    keepBeeperSchedule(*w.beeper);
}

// A scaled window, any other format than XRGB8888, or a window the window
// manager made smaller gets an image of our own, scaled, converted and
// clipped into SDL's.
WindowImage windowImage(SystemWindow& w) {
    w.target = SDL_GetWindowSurface(w.window);
    if (w.target == nullptr) return {};
    w.direct = w.scale == 1 && takesImageAsIs(*w.target, 1);
    if (w.direct) return {static_cast<std::uint32_t*>(w.target->pixels), w.target->pitch / 4};
    w.staging.resize(std::size_t(surfaceWidth) * surfaceHeight);
    return {w.staging.data(), surfaceWidth};
}

void showRect(SystemWindow& w, PixelRect r) {
    if (w.target == nullptr || (!w.direct && !showStaged(w, r))) return;
    SDL_Rect rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
    SDL_UpdateWindowSurfaceRects(w.window, &rect, 1);
}

// The wake-up carries nothing: the display thread's flags say what to do.
void wakeWindow(SystemWindow& w) {
    if (ownWait(w)) {
        raiseWakeUp(w.wake);
        return;
    }
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
}

// SDL runs no loop of its own on X11: a wake-up is enough.
void wakeWindowToStop(SystemWindow& w) { wakeWindow(w); }

void startBeep(SystemWindow& w) { startTone(*w.beeper); }

void stopWindow(SystemWindow* w) {
    releaseBeeper(w->beeper);  // before SDL_Quit, which its audio is a part of
    SDL_StopTextInput();
    SDL_EnableScreenSaver();
    resumeXSaver(*w);
    SDL_DestroyWindow(w->window);
    if (w->cursor != nullptr) SDL_FreeCursor(w->cursor);
    SDL_Quit();
    releaseWakeUp(w->wake);
    delete w;
}

void sleepMilliseconds(int ms) {
    if (ms > 0) std::this_thread::sleep_for(milliseconds(ms));
}
