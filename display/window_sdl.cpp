// The window on SDL2 (Linux). This is the only file of the program that talks
// to SDL, and every SDL call in it runs on the display thread, which owns SDL
// from SDL_Init to SDL_Quit.
//
// Waking the display thread: it sleeps in SDL_WaitEvent for as long as there
// is nothing to do, so an idle window costs no CPU. Other threads never touch
// SDL except through SDL_PushEvent, which is thread safe: they set an atomic
// request flag (pixels changed, beep, stop) and push one wake-up event; the
// display thread reads the flags whenever it wakes. A wait has a timeout only
// while something is scheduled: a presentation (changes are presented at most
// every 10 ms, so a long drawing is coalesced into few updates) or closing the
// audio device once a beep has played.
//
// SIGINT and SIGTERM ask the program to end like the close button does. A
// signal handler may do almost nothing safely, so it only writes one byte into
// a pipe; a small watcher thread blocked on the pipe queues the close entry.
// Neither the handler nor the watcher calls SDL.
#include "display/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/keys.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto presentInterval = milliseconds(10);
constexpr const char* closeEntry =
    "\xFF"
    "k";

// ---- the beep -------------------------------------------------------------

constexpr int beepRate = 48000;  // samples per second, mono, signed 16 bit
constexpr int beepHz = 1000;
constexpr int beepMs = 250;
// After the last queued sample has been handed to the device, its own buffer
// may still be playing; close the device only this much later.
constexpr auto audioCloseMargin = milliseconds(150);

// 250 ms of a 1000 Hz sine, with 5 ms fades so that it starts and ends without
// a click.
std::vector<std::int16_t> makeTone() {
    constexpr int count = beepRate * beepMs / 1000;
    constexpr int fade = beepRate * 5 / 1000;
    constexpr double amplitude = 0.3 * 32767;
    std::vector<std::int16_t> tone(count);
    for (int i = 0; i < count; ++i) {
        double envelope = std::min({1.0, double(i) / fade, double(count - i) / fade});
        double phase = 2 * std::numbers::pi * beepHz * i / beepRate;
        tone[i] = std::int16_t(std::lround(amplitude * envelope * std::sin(phase)));
    }
    return tone;
}

struct Beeper {
    SDL_AudioDeviceID device = 0;  // 0 while closed
    Clock::time_point checkAt;     // when to see whether the tone has played
    std::vector<std::int16_t> tone = makeTone();
};

Uint32 toneBytes(const Beeper& b) { return Uint32(b.tone.size() * sizeof(std::int16_t)); }

milliseconds queuedDuration(Uint32 bytes) {
    return milliseconds(std::int64_t(bytes) * 1000 / (beepRate * sizeof(std::int16_t)));
}

// Opens the audio subsystem and device on demand: an open device costs CPU
// even when silent. false when there is no audio: then the beep is silence.
bool openAudio(Beeper& b) {
    if (b.device != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = beepRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    b.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // SDL converts if need be
    if (b.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(b.device, 0);
    return true;
}

void closeAudio(Beeper& b) {
    if (b.device == 0) return;
    SDL_CloseAudioDevice(b.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    b.device = 0;
}

// Queues one tone, or nothing while a whole further tone is already waiting:
// a burst of BEL bytes must not turn into minutes of sound.
void startBeep(Beeper& b) {
    if (!openAudio(b)) return;
    if (SDL_GetQueuedAudioSize(b.device) <= toneBytes(b)) SDL_QueueAudio(b.device, b.tone.data(), toneBytes(b));
    b.checkAt = Clock::now() + queuedDuration(SDL_GetQueuedAudioSize(b.device)) + audioCloseMargin;
}

// Called when checkAt has come: closes the device once everything has played.
void checkAudio(Beeper& b) {
    Uint32 queued = SDL_GetQueuedAudioSize(b.device);
    if (queued == 0)
        closeAudio(b);
    else
        b.checkAt = Clock::now() + queuedDuration(queued) + audioCloseMargin;
}

// ---- the display thread's state ------------------------------------------

struct Display {
    DisplaySurface* surface = nullptr;
    std::string title;
    std::thread thread;

    // Start-up handshake: the thread reports once whether the window is ready.
    std::mutex startLock;
    std::condition_variable startSignal;
    bool startDone = false;
    std::string startFailure;  // empty on success

    // Requests from other threads, read by the display thread when it wakes.
    std::atomic<bool> sdlReady{false};  // SDL's event queue accepts wake-ups
    std::atomic<bool> changePending{false};
    std::atomic<int> beepsPending{0};
    std::atomic<bool> stopRequested{false};

    // Owned by the display thread.
    SDL_Window* window = nullptr;
    SDL_Cursor* cursor = nullptr;
    std::optional<Clock::time_point> presentDue;
    Clock::time_point lastPresent;
    bool suppressText = false;           // the last key-down was an Alt combination or queued its own entry
    std::vector<std::uint32_t> staging;  // for window surfaces that are not XRGB8888
    Beeper beeper;
};

// Safe from any thread while the display is open.
void wakeDisplay(Display& d) {
    if (!d.sdlReady) return;  // not started yet: the thread looks at the flags before it first sleeps
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
}

void reportStart(Display& d, std::string failure) {
    std::lock_guard guard(d.startLock);
    d.startFailure = std::move(failure);
    d.startDone = true;
    d.startSignal.notify_all();
}

// ---- presentation -----------------------------------------------------------

// Copies the changed pixels (or all) into the window and presents that
// rectangle. The surface's lock is held only inside copyChanged.
void present(Display& d, bool whole) {
    d.lastPresent = Clock::now();
    d.presentDue.reset();
    SDL_Surface* target = SDL_GetWindowSurface(d.window);
    if (target == nullptr) return;
    bool direct = target->format->format == SDL_PIXELFORMAT_XRGB8888 && target->w >= surfaceWidth &&
                  target->h >= surfaceHeight && target->pitch % 4 == 0 && !SDL_MUSTLOCK(target);
    PixelRect r;
    if (direct) {
        r = copyChanged(*d.surface, static_cast<std::uint32_t*>(target->pixels), target->pitch / 4, whole);
    } else {
        // Any other format (or a window the window manager made smaller):
        // copy into an image of our own, then convert and clip into SDL's.
        d.staging.resize(std::size_t(surfaceWidth) * surfaceHeight);
        r = copyChanged(*d.surface, d.staging.data(), surfaceWidth, whole);
        r.x1 = std::min(r.x1, target->w);
        r.y1 = std::min(r.y1, target->h);
        if (r.empty() || SDL_LockSurface(target) != 0) return;
        auto* from = d.staging.data() + std::size_t(r.y0) * surfaceWidth + r.x0;
        auto* to = static_cast<std::uint8_t*>(target->pixels) + std::size_t(r.y0) * target->pitch +
                   std::size_t(r.x0) * target->format->BytesPerPixel;
        SDL_ConvertPixels(r.x1 - r.x0, r.y1 - r.y0, SDL_PIXELFORMAT_XRGB8888, from, surfaceWidth * 4,
                          target->format->format, to, target->pitch);
        SDL_UnlockSurface(target);
    }
    if (r.empty()) return;
    SDL_Rect rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
    SDL_UpdateWindowSurfaceRects(d.window, &rect, 1);
}

// A change was reported: present at once if the last presentation is at least
// 10 ms old, else when it is, taking along whatever changes in between.
void schedulePresent(Display& d) {
    if (!d.presentDue) d.presentDue = std::max(Clock::now(), d.lastPresent + presentInterval);
}

// ---- input --------------------------------------------------------------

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

void handleKeyDown(Display& d, const SDL_KeyboardEvent& e) {
    bool typed = keypadKey(e.keysym.scancode) && textFollows();
    bool altCombination = false;
    std::string entry = keyDownEntry(e.keysym, typed, altCombination);
    if (entry.empty() && !altCombination && deadKey(e.keysym)) entry = unknownKeyEntry;
    // SDL still sends text for Alt-letter; and text for a key that has queued
    // its own entry here would count it twice.
    d.suppressText = altCombination || !entry.empty();
    if (!entry.empty()) queueKey(*d.surface, entry);
}

void queueTyped(void* surface, std::string_view entry) { queueKey(*static_cast<DisplaySurface*>(surface), entry); }

void handleText(Display& d, const SDL_TextInputEvent& e) {
    if (d.suppressText) return;
    forEachTypedCharacter(e.text, queueTyped, d.surface);
}

// An input method (IBus, Fcitx) composing takes the keys before they become
// key-downs and shows what it has so far as editing text; each such step was
// a key press, which counts as a key without a code.
void handleEditing(Display& d, const SDL_TextEditingEvent& e) {
    if (e.text[0] != '\0') queueKey(*d.surface, unknownKeyEntry);
}

void handleWindowEvent(Display& d, const SDL_WindowEvent& e) {
    DisplaySurface& s = *d.surface;
    switch (e.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: present(d, true); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            activationChanged(s, true);
            present(d, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            activationChanged(s, false);
            present(d, true);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: activationChanged(s, false); break;
        case SDL_WINDOWEVENT_TAKE_FOCUS: SDL_SetWindowInputFocus(d.window); break;
        case SDL_WINDOWEVENT_ENTER: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            pointerMoved(s, x, y);
            break;
        }
        case SDL_WINDOWEVENT_LEAVE: pointerLeft(s); break;
        case SDL_WINDOWEVENT_CLOSE: queueKey(s, closeEntry); break;  // the window stays open
        default: break;
    }
}

void handleMouseButton(Display& d, const SDL_MouseButtonEvent& e) {
    int bit = buttonBit(e.button);
    if (bit == 0) return;
    pointerMoved(*d.surface, e.x, e.y);  // where the press happened, should no motion have told us
    buttonChanged(*d.surface, bit, e.state == SDL_PRESSED);
}

void handleEvent(Display& d, const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION: pointerMoved(*d.surface, e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: handleMouseButton(d, e.button); break;
        case SDL_KEYDOWN: handleKeyDown(d, e.key); break;
        case SDL_TEXTINPUT: handleText(d, e.text); break;
        case SDL_TEXTEDITING: handleEditing(d, e.edit); break;
        case SDL_WINDOWEVENT: handleWindowEvent(d, e.window); break;
        case SDL_QUIT: queueKey(*d.surface, closeEntry); break;
        default: break;  // wake-ups carry nothing: the flags say what to do
    }
}

// ---- the display thread ---------------------------------------------------

// SDL falls back on drivers that show nothing (offscreen, dummy, evdev) when no
// window system is reachable: the window would be invisible and no key could
// ever end the program. Offer SDL only the others; an explicit SDL_VIDEODRIVER
// in the environment still takes precedence over this hint. Wayland cannot be
// reached without its environment, and trying anyway makes its library print
// a complaint, so it is left out then.
bool offerDriver(const std::string& name) {
    if (name == "offscreen" || name == "dummy" || name == "evdev") return false;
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

void setHints(const std::string& videoDrivers) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDrivers.c_str());
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");   // a plain X image, no OpenGL framebuffer
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // the close button only queues its entry
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT/SIGTERM are ours, see above
}

// SDL, the window, its cursor; "" on success, else SDL's reason, with
// everything made so far undone.
std::string startWindow(Display& d) {
    // An empty list would let SDL pick from all drivers again.
    std::string drivers = visibleVideoDrivers();
    if (drivers.empty()) return "SDL has no video driver that shows a window";
    setHints(drivers);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::string why = SDL_GetError();
        SDL_Quit();
        return why;
    }
    d.window = SDL_CreateWindow(d.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, surfaceWidth,
                                surfaceHeight, SDL_WINDOW_SHOWN);
    if (d.window == nullptr) {
        std::string why = SDL_GetError();
        SDL_Quit();
        return why;
    }
    d.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (d.cursor != nullptr) SDL_SetCursor(d.cursor);
    // SDL's inhibit, which the X server drops by itself should the process die.
    SDL_DisableScreenSaver();
    SDL_RaiseWindow(d.window);
    SDL_StartTextInput();
    present(d, true);
    return "";
}

void stopWindow(Display& d) {
    closeAudio(d.beeper);
    SDL_StopTextInput();
    SDL_EnableScreenSaver();
    d.sdlReady = false;
    SDL_DestroyWindow(d.window);
    if (d.cursor != nullptr) SDL_FreeCursor(d.cursor);
    SDL_Quit();
}

// Acts on what other threads asked for, and on what has fallen due.
void doRequests(Display& d) {
    if (d.changePending.exchange(false)) schedulePresent(d);
    for (int n = d.beepsPending.exchange(0); n > 0; --n)
        startBeep(d.beeper);
    auto now = Clock::now();
    if (d.presentDue && *d.presentDue <= now) present(d, false);
    if (d.beeper.device != 0 && d.beeper.checkAt <= now) checkAudio(d.beeper);
}

// How long the thread may sleep: until the next scheduled thing, or forever.
std::optional<Clock::time_point> nextDeadline(const Display& d) {
    std::optional<Clock::time_point> next = d.presentDue;
    if (d.beeper.device != 0 && (!next || d.beeper.checkAt < *next)) next = d.beeper.checkAt;
    return next;
}

bool waitEvent(const Display& d, SDL_Event& e) {
    auto deadline = nextDeadline(d);
    if (!deadline) return SDL_WaitEvent(&e) == 1;
    auto left = std::chrono::ceil<milliseconds>(*deadline - Clock::now()).count();
    return SDL_WaitEventTimeout(&e, int(std::clamp<std::int64_t>(left, 0, 1000))) == 1;
}

void runDisplay(Display& d) {
    std::string failure = startWindow(d);
    if (!failure.empty()) {
        reportStart(d, failure);
        return;
    }
    d.sdlReady = true;  // from here on wake-ups reach us; flags set before are seen below
    reportStart(d, "");
    while (!d.stopRequested) {
        doRequests(d);
        SDL_Event e;
        if (waitEvent(d, e)) handleEvent(d, e);
    }
    stopWindow(d);
}

// ---- signals ----------------------------------------------------------------

// The pipe lives as long as the process, so a handler can never write into a
// descriptor that has been closed or reused. At most one byte waits in it.
std::atomic<int> signalPipeIn{-1};
int signalPipeOut = -1;
std::atomic<bool> signalPending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used from a signal handler");

struct SignalWatch {
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
    std::thread watcher;
    bool running = false;
};
// Xlib ends the process with exit() from the display thread when the X
// server goes away. Static destructors then run while our threads still
// exist, and destroying a joinable std::thread would abort instead of exiting,
// so the objects that hold threads are never destroyed.
SignalWatch& signalWatch = *new SignalWatch;

extern "C" void onTerminateSignal(int) {
    int savedErrno = errno;
    int fd = signalPipeIn.load();
    if (fd >= 0 && !signalPending.exchange(true)) {
        char byte = 's';
        [[maybe_unused]] auto n = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool makeSignalPipe() {
    if (signalPipeIn >= 0) return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);  // a handler must never block
    signalPipeOut = fds[0];
    signalPipeIn = fds[1];
    return true;
}

// Reads the pipe: 's' is a signal, 'q' tells the watcher to end.
void watchSignals(DisplaySurface& s) {
    for (;;) {
        char byte = 0;
        ssize_t n = read(signalPipeOut, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || byte == 'q') return;
        signalPending = false;
        queueKey(s, closeEntry);
    }
}

void startSignalWatch(DisplaySurface& s) {
    if (!makeSignalPipe()) return;
    try {
        signalWatch.watcher = std::thread(watchSignals, std::ref(s));
    } catch (...) {
        return;  // no watcher: the signals keep their former effect
    }
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &signalWatch.oldInt);
    sigaction(SIGTERM, &action, &signalWatch.oldTerm);
    signalWatch.running = true;
}

void stopSignalWatch() {
    if (!signalWatch.running) return;
    sigaction(SIGINT, &signalWatch.oldInt, nullptr);
    sigaction(SIGTERM, &signalWatch.oldTerm, nullptr);
    char byte = 'q';
    // A pending 's' is the only other byte the pipe can hold, so this fits.
    while (write(signalPipeIn, &byte, 1) < 0 && errno == EINTR) {}
    signalWatch.watcher.join();
    signalWatch.running = false;
    signalPending = false;
    // Drop a signal byte the watcher did not get to, so the next watcher starts clean.
    int flags = fcntl(signalPipeOut, F_GETFL);
    fcntl(signalPipeOut, F_SETFL, flags | O_NONBLOCK);
    while (read(signalPipeOut, &byte, 1) == 1) {}
    fcntl(signalPipeOut, F_SETFL, flags);
}

// ---- hooks ----------------------------------------------------------------

void sleepFor(int ms) {
    if (ms > 0) std::this_thread::sleep_for(milliseconds(ms));
}

DisplayHooks hooksFor(Display& d) {
    DisplayHooks hooks;
    hooks.sleepMs = sleepFor;
    hooks.beep = [&d] {
        d.beepsPending.fetch_add(1);
        wakeDisplay(d);
    };
    hooks.changed = [&d] {
        if (!d.changePending.exchange(true)) wakeDisplay(d);
    };
    return hooks;
}

// Without a window the surface can still pause.
DisplayHooks closedHooks() {
    DisplayHooks hooks;
    hooks.sleepMs = sleepFor;
    return hooks;
}

Display* openedDisplay = nullptr;  // used by the thread that opens and closes; see signalWatch

// Starts the display thread and waits for its verdict; "" when the window is up.
std::string startDisplay(Display& d) {
    try {
        d.thread = std::thread(runDisplay, std::ref(d));
    } catch (const std::exception& e) {
        return std::string("cannot start the display thread: ") + e.what();
    }
    std::unique_lock guard(d.startLock);
    d.startSignal.wait(guard, [&d] { return d.startDone; });
    return d.startFailure;
}

}  // namespace

int openDisplay(DisplaySurface& s, const std::string& title, std::string& why) {
    if (openedDisplay) {
        why = "the display is already open";
        return 1;
    }
    auto d = std::make_unique<Display>();
    d->surface = &s;
    d->title = title;
    {
        // Before the thread starts, so the first focus and pointer events it
        // delivers are not wiped out by the reset.
        std::lock_guard guard(s.lock);
        resetSurface(s);
        s.hooks = hooksFor(*d);
    }
    std::string failure = startDisplay(*d);
    if (!failure.empty()) {
        setHooks(s, closedHooks());
        if (d->thread.joinable()) d->thread.join();
        why = failure;
        return 1;
    }
    startSignalWatch(s);
    openedDisplay = d.release();
    return 0;
}

void closeDisplay(DisplaySurface& s) {
    if (!openedDisplay) return;
    stopSignalWatch();
    setHooks(s, closedHooks());  // nothing may wake a thread that is going away
    Display& d = *openedDisplay;
    d.stopRequested = true;
    wakeDisplay(d);
    d.thread.join();
    delete openedDisplay;
    openedDisplay = nullptr;
}
