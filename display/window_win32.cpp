// The window on Win32 (GDI). This is the only file of the program that talks
// to the window system on Windows, and every window call in it runs on the
// display thread (see display/window_system.h), which registers the class,
// creates the window, runs its message loop and destroys it again.
//
// The display thread sleeps in MsgWaitForMultipleObjects on its messages and
// on one event, which other threads set to wake it.
//
// The image is a 32-bit top-down DIB section; the surface's changes are copied
// into it and drawn with SetDIBitsToDevice, never stretched by GDI. At the
// monitor's whole-number scale k (display/scale.h) the DIB section is the
// image scaled by hand into k × k blocks, the surface's changes going to a
// 640 × 256 image of their own first: exact on every driver, where
// StretchDIBits would leave the blocks to the driver's stretching.
#include <windows.h>
// after windows.h, which they build on
#include <imm.h>
#include <windowsx.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/activation.h"
#include "display/beep.h"
#include "display/keys.h"
#include "display/scale.h"
#include "display/window_system.h"
#include "platform/utf16_win32.h"

namespace {

using Clock = DisplayClock;

constexpr const wchar_t* windowClassName = L"huelink.window";
// No maximise button: the window has one size.
constexpr DWORD windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

}  // namespace

// ---- the window -------------------------------------------------------------

struct SystemWindow {
    DisplayThread* thread = nullptr;
    DisplaySurface* surface = nullptr;
    HANDLE wake = nullptr;  // auto-reset event, set by other threads
    HWND window = nullptr;
    HBITMAP image = nullptr;  // 640k × 256k
    std::uint32_t* imageBits = nullptr;
    int scale = 1;                        // k, from the window's DPI
    std::vector<std::uint32_t> unscaled;  // while k > 1: the 640 × 256 image copyChanged writes
    bool trackingLeave = false;           // TrackMouseEvent is armed for WM_MOUSELEAVE
    bool active = false;                  // as last reported to the surface
    POINT frameSize{};                    // the window's outer size for a 640k × 256k client area
    bool refitWhenRestored = false;       // the DPI changed while the window was minimised
    Beeper* beeper = nullptr;
};

namespace {

std::string lastErrorText(const char* what) {
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

// ---- presentation -----------------------------------------------------------

BITMAPINFO imageFormat(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: top-down, row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Draws rectangle `r` (window pixels) of the scaled image. The rows of `r`
// are handed over as an image of their own (whole scan lines, starting at
// row 0), which keeps the source coordinates free of the top-down/bottom-up
// question.
void drawRect(const SystemWindow& w, HDC dc, PixelRect r) {
    int rows = r.y1 - r.y0;
    int width = surfaceWidth * w.scale;
    BITMAPINFO info = imageFormat(width, rows);
    const std::uint32_t* firstRow = w.imageBits + std::size_t(r.y0) * std::size_t(width);
    SetDIBitsToDevice(dc, r.x0, r.y0, DWORD(r.x1 - r.x0), DWORD(rows), r.x0, 0, 0, UINT(rows), firstRow, &info,
                      DIB_RGB_COLORS);
}

// ---- the scale ------------------------------------------------------------

// The DIB section for scale k; the old one stays when the new one cannot be
// made. "" on success, else the reason.
std::string makeImage(SystemWindow& w, int scale) {
    BITMAPINFO info = imageFormat(surfaceWidth * scale, surfaceHeight * scale);
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (image == nullptr) return lastErrorText("CreateDIBSection");
    if (w.image != nullptr) DeleteObject(w.image);
    w.image = image;
    w.imageBits = static_cast<std::uint32_t*>(bits);
    w.scale = scale;
    if (scale == 1)
        w.unscaled = {};
    else
        w.unscaled.resize(std::size_t(surfaceWidth) * surfaceHeight);
    return "";
}

// Goes over to scale k, whose image the next presentation fills whole. A
// scale whose image cannot be made leaves the window at the one it has.
void setScale(SystemWindow& w, int scale) {
    if (scale != w.scale) (void)makeImage(w, scale);
}

// GetDpiForWindow exists from Windows 10 1607 on; looked up at run time, as
// AdjustWindowRectExForDpi below. Before it, the screen's DPI is the
// system's, which the window's device context reports.
UINT windowDpi(HWND window) {
    using GetDpi = UINT(WINAPI*)(HWND);
    static const GetDpi found = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        FARPROC address = user32 ? GetProcAddress(user32, "GetDpiForWindow") : nullptr;
        return reinterpret_cast<GetDpi>(reinterpret_cast<void*>(address));
    }();
    if (found)
        if (UINT dpi = found(window)) return dpi;
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    if (HDC dc = GetDC(window)) {
        dpi = UINT(GetDeviceCaps(dc, LOGPIXELSX));
        ReleaseDC(window, dc);
    }
    return dpi;
}

// A window position in client pixels, handed on in image pixels.
void pointerAt(SystemWindow& w, int x, int y) {
    pointerMoved(*w.surface, windowToImage(x, w.scale), windowToImage(y, w.scale));
}

// ---- window geometry ------------------------------------------------------

// Makes the client area exactly 640k × 256k, whatever the frame measures at
// the window's DPI (measured, not computed, so no DPI arithmetic can be
// off), and remembers that outer size for limitSize. `centre`: in the work
// area of the monitor the window is on (not the primary one, and clear of
// the taskbar wherever it is).
void fitClientArea(SystemWindow& w, bool centre) {
    RECT frame{}, client{};
    GetWindowRect(w.window, &frame);
    GetClientRect(w.window, &client);
    int width = (frame.right - frame.left) - (client.right - client.left) + surfaceWidth * w.scale;
    int height = (frame.bottom - frame.top) - (client.bottom - client.top) + surfaceHeight * w.scale;
    w.frameSize = {width, height};
    int x = frame.left, y = frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (centre && GetMonitorInfoW(MonitorFromWindow(w.window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        x = work.left + ((work.right - work.left) - width) / 2;
        y = work.top + ((work.bottom - work.top) - height) / 2;
    }
    SetWindowPos(w.window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// No resize may give another size: the largest and the smallest size are
// both the fitted one, which is also all a maximised window (should another
// program maximise it) may have. (Measured here it would be wrong while the
// window is minimised, so the size fitClientArea found is used.)
void limitSize(const SystemWindow& w, MINMAXINFO& limits) {
    if (w.frameSize.x == 0) return;  // not fitted yet
    limits.ptMaxSize = limits.ptMaxTrackSize = limits.ptMinTrackSize = w.frameSize;
}

// AdjustWindowRectExForDpi exists from Windows 10 1607 on; looked up at run
// time so that the program still starts on older systems (which send
// WM_DPICHANGED without it only to per-monitor v1 programs, from 8.1 on).
using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

AdjustForDpi adjustWindowRectExForDpi() {
    static const AdjustForDpi found = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        FARPROC address = user32 ? GetProcAddress(user32, "AdjustWindowRectExForDpi") : nullptr;
        return reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(address));
    }();
    return found;
}

// The frame's width and height at `dpi` (the caption and the borders around
// the client area), as Windows computes them for the window's style; at the
// system's DPI where AdjustWindowRectExForDpi is missing.
SIZE frameForDpi(UINT dpi) {
    RECT frame{0, 0, 0, 0};
    AdjustForDpi adjust = adjustWindowRectExForDpi();
    if (!adjust || !adjust(&frame, windowStyle, FALSE, 0, dpi)) AdjustWindowRectEx(&frame, windowStyle, FALSE, 0);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// The scale `dpi` asks for, held to what fits the work area of `monitor`
// (the screen less the taskbar) with the frame of that DPI around it.
int fittedScale(HMONITOR monitor, UINT dpi) {
    int wanted = scaleForDpi(int(dpi));
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return wanted;
    const RECT& work = info.rcWork;
    SIZE frame = frameForDpi(dpi);
    return fittingScale(wanted, work.right - work.left, work.bottom - work.top, frame.cx, frame.cy);
}

// The outer size of a window whose client area is the image at `scale`,
// with the frame of `dpi`; nothing where the system cannot say.
std::optional<SIZE> frameSizeForDpi(UINT dpi, int scale) {
    RECT frame{0, 0, surfaceWidth * scale, surfaceHeight * scale};
    AdjustForDpi adjust = adjustWindowRectExForDpi();
    if (!adjust || !adjust(&frame, windowStyle, FALSE, 0, dpi)) return std::nullopt;
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// WM_GETDPISCALEDSIZE: the window is about to reach a monitor of another
// DPI. Windows would scale its outer size linearly, which fits neither the
// whole-number scale nor the new frame; the size the new DPI needs goes into
// `size`, and Windows then suggests a rectangle of that size in
// WM_DPICHANGED. The message names no monitor: the scale is held to the one
// the window is on now, and followDpi holds it to the one it reaches. false:
// let Windows scale.
bool answerDpiScaledSize(HWND window, UINT dpi, SIZE& size) {
    std::optional<SIZE> needed =
        frameSizeForDpi(dpi, fittedScale(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), dpi));
    if (!needed) return false;
    size = *needed;
    return true;
}

// The window has reached a monitor of another DPI (the manifest makes the
// program per-monitor aware, so Windows never stretches the image): the
// scale follows the DPI, and the window goes to the rectangle Windows
// suggests, with the frame of the new DPI around a client area of exactly
// 640k × 256k, measured again afterwards; then the whole image is due again.
void followDpi(SystemWindow& w, UINT dpi, const RECT& suggested) {
    const int scale = fittedScale(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST), dpi);
    setScale(w, scale);
    std::optional<SIZE> needed = frameSizeForDpi(dpi, scale);
    if (IsIconic(w.window)) {
        // A minimised window measures as a caption without a client area,
        // and what Windows suggests is the place of the minimised one: the
        // window is fitted when it is restored (restoreWindow), at the size
        // the new DPI needs, which limitSize holds the restore to meanwhile.
        if (needed && w.scale == scale) w.frameSize = {needed->cx, needed->cy};
        w.refitWhenRestored = true;
        return;
    }
    // The frame the new DPI needs fits only once the image has that scale.
    if (needed && w.scale == scale)
        w.frameSize = {needed->cx, needed->cy};
    else
        w.frameSize = {suggested.right - suggested.left, suggested.bottom - suggested.top};
    // frameSize first: limitSize holds every resize to it.
    SetWindowPos(w.window, nullptr, suggested.left, suggested.top, w.frameSize.x, w.frameSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    fitClientArea(w, false);
    windowExposed(*w.thread, w);
}

// WM_SIZE: a window restored after a DPI change while it was minimised is
// fitted to the new DPI's frame and scale, measured now that it has a client
// area again.
void restoreWindow(SystemWindow& w, WPARAM kind) {
    if (!w.refitWhenRestored || kind == SIZE_MINIMIZED || IsIconic(w.window)) return;
    w.refitWhenRestored = false;  // before the refit, whose own WM_SIZE comes at once
    fitClientArea(w, false);
    windowExposed(*w.thread, w);
}

// ---- the screen saver -----------------------------------------------------

// Keeping the display on does not stop the screen saver, so the window
// switches it off while it is open. Only for this session (no
// SPIF_UPDATEINIFILE): a program that dies before it can restore the setting
// leaves it off at most until the next logon. It is restored when the window
// closes, when the session ends, and at exit by any other path.
std::atomic<bool> screenSaverToRestore{false};

void restoreScreenSaver() {
    if (screenSaverToRestore.exchange(false)) SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
}

void switchScreenSaverOff() {
    static const bool restoredAtExit = std::atexit(restoreScreenSaver) == 0;
    (void)restoredAtExit;
    BOOL active = FALSE;
    if (!SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0) || !active) return;
    if (SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0)) screenSaverToRestore = true;
}

// ---- input --------------------------------------------------------------

std::optional<SpecialKey> specialKeyFor(unsigned virtualKey) {
    if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return SpecialKey(int(SpecialKey::f1) + int(virtualKey - VK_F1));
    // The keypad's keys with Num Lock off arrive as these same codes (keypad 5
    // as VK_CLEAR), as do the cursor block's.
    switch (virtualKey) {
        case VK_HOME: return SpecialKey::home;
        case VK_UP: return SpecialKey::up;
        case VK_PRIOR: return SpecialKey::pageUp;
        case VK_LEFT: return SpecialKey::left;
        case VK_RIGHT: return SpecialKey::right;
        case VK_END: return SpecialKey::end;
        case VK_DOWN: return SpecialKey::down;
        case VK_NEXT: return SpecialKey::pageDown;
        case VK_INSERT: return SpecialKey::insert;
        case VK_DELETE: return SpecialKey::del;
        case VK_CLEAR: return SpecialKey::keypadCentre;
        default: return std::nullopt;
    }
}

SystemWindow* windowOf(HWND window) {
    return reinterpret_cast<SystemWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool isKeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

void trackLeave(SystemWindow& w) {
    if (w.trackingLeave) return;
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, w.window, 0};
    w.trackingLeave = TrackMouseEvent(&track) != 0;
}

// Where the pointer is now, when it is over the client area: activation
// without a movement must still know that the pointer is inside.
void notePointerNow(SystemWindow& w) {
    POINT p{};
    if (!GetCursorPos(&p) || WindowFromPoint(p) != w.window) return;
    ScreenToClient(w.window, &p);
    pointerAt(w, p.x, p.y);
    trackLeave(w);
}

void onPointerMove(SystemWindow& w, LPARAM position) {
    pointerAt(w, GET_X_LPARAM(position), GET_Y_LPARAM(position));
    trackLeave(w);
}

// Buttons capture the pointer while any is down, so that a release outside
// the window is still seen and a drag out reports outside coordinates.
void onButton(SystemWindow& w, int bit, bool down, LPARAM position) {
    onPointerMove(w, position);  // where the press happened, should no motion have told us
    buttonChanged(*w.surface, bit, down);
    bool anyDown = isKeyDown(VK_LBUTTON) || isKeyDown(VK_RBUTTON) || isKeyDown(VK_MBUTTON) || isKeyDown(VK_XBUTTON1) ||
                   isKeyDown(VK_XBUTTON2);
    if (down)
        SetCapture(w.window);
    else if (!anyDown)
        ReleaseCapture();
}

// The active state from the facts, whichever message brought the news (see
// display/activation.h), reported to the display thread on each change.
void updateActivation(SystemWindow& w) {
    auto report = activationToReport(w.active, GetForegroundWindow() == w.window, IsIconic(w.window) != 0);
    if (!report) return;
    w.active = *report;
    windowActivationChanged(*w.thread, w, w.active);
    if (w.active) notePointerNow(w);
}

// Another window took the capture (a system dialog, Ctrl+Alt+Del): the
// releases will never come here, so no button may stay down.
void releaseAllButtons(SystemWindow& w) {
    for (int bit : {leftButton, rightButton, middleButton, extraButton1, extraButton2})
        buttonChanged(*w.surface, bit, false);
}

void onCharacter(SystemWindow& w, WPARAM unit) {
    std::string entry = utf16UnitEntry(char16_t(unit));
    if (!entry.empty()) queueKey(*w.surface, entry);
}

void onKeyDown(SystemWindow& w, WPARAM virtualKey) {
    auto special = specialKeyFor(UINT(virtualKey));
    if (!special) return;  // characters come as WM_CHAR
    // Alt without Ctrl arrives as WM_SYSKEYDOWN, never here. With Ctrl, only
    // the left Alt counts as Alt: AltGr (reported as Ctrl + right Alt) keeps
    // its Ctrl meaning, as on Linux.
    std::string entry = specialKeyEntry(*special, isKeyDown(VK_SHIFT), isKeyDown(VK_CONTROL), isKeyDown(VK_LMENU));
    if (!entry.empty()) queueKey(*w.surface, entry);
}

// Alt alone, F10 and Alt-letter would put the window into menu mode, which
// swallows the next key: only Alt-Space opens the window menu.
bool swallowKeyMenu(WPARAM command, LPARAM key) { return (command & 0xFFF0) == SC_KEYMENU && key != ' '; }

// The screen saver does not start over the active window, even where the
// switch above could not be thrown.
bool refuseScreenSaver(const SystemWindow& w, WPARAM command) {
    return (command & 0xFFF0) == SC_SCREENSAVE && w.active;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SystemWindow* w = windowOf(window);
    if (w == nullptr) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    DisplaySurface& s = *w->surface;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            windowExposed(*w->thread, *w);
            return 0;
        }
        case WM_ERASEBKGND: return 1;  // every pixel is painted from the image
        case WM_SIZE:
            restoreWindow(*w, wParam);
            updateActivation(*w);
            break;
        case WM_ACTIVATE:  // DefWindowProc then gives the window the keyboard focus
        case WM_SETFOCUS:
        case WM_KILLFOCUS: updateActivation(*w); break;
        // The click that activates the window is eaten, so it never picks:
        // no button-down arrives for it, however the polls fall.
        case WM_MOUSEACTIVATE:
            if (LOWORD(lParam) == HTCLIENT) return MA_ACTIVATEANDEAT;
            break;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != window) releaseAllButtons(*w);
            return 0;
        case WM_MOUSEMOVE: onPointerMove(*w, lParam); return 0;
        case WM_MOUSELEAVE:
            w->trackingLeave = false;
            pointerLeft(s);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP: onButton(*w, leftButton, message == WM_LBUTTONDOWN, lParam); return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: onButton(*w, rightButton, message == WM_RBUTTONDOWN, lParam); return 0;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: onButton(*w, middleButton, message == WM_MBUTTONDOWN, lParam); return 0;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
            onButton(*w, GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? extraButton1 : extraButton2,
                     message == WM_XBUTTONDOWN, lParam);
            return TRUE;
        case WM_CHAR: onCharacter(*w, wParam); return 0;
        // A dead key types nothing yet; it counts as a key all the same.
        // (WM_SYSDEADCHAR comes with Alt, whose combinations queue nothing.)
        case WM_DEADCHAR: queueKey(s, unknownKeyEntry); return 0;
        case WM_KEYDOWN: onKeyDown(*w, wParam); return 0;
        case WM_SYSCOMMAND:
            if (swallowKeyMenu(wParam, lParam) || refuseScreenSaver(*w, wParam)) return 0;
            break;
        case WM_ENDSESSION:
            if (!wParam) return 0;  // the session goes on
            restoreScreenSaver();   // the process may be ended without another word
            // The Restart Manager asks the program to end (an installer
            // replacing it, say): as the close button, so that the port is
            // closed and the program ends with status 0.
            if (lParam & ENDSESSION_CLOSEAPP) queueCloseEntry(s);
            return 0;
        case WM_CLOSE: queueCloseEntry(s); return 0;  // the window stays open
        case WM_GETMINMAXINFO: limitSize(*w, *reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
        case WM_GETDPISCALEDSIZE:
            return answerDpiScaledSize(window, UINT(wParam), *reinterpret_cast<SIZE*>(lParam)) ? TRUE : FALSE;
        case WM_DPICHANGED: followDpi(*w, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- starting and stopping ------------------------------------------------

// The program's own icon (resource 1, the one Explorer shows) at the size the
// system draws, or null if the resource is missing: then the system draws
// its default. Shared, so the system keeps one copy and frees it.
HICON programIcon(int widthMetric, int heightMetric) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                         GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric),
                                         LR_DEFAULTCOLOR | LR_SHARED));
}

bool registerClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hIcon = programIcon(SM_CXICON, SM_CYICON);
    windowClass.hIconSm = programIcon(SM_CXSMICON, SM_CYSMICON);
    windowClass.lpszClassName = windowClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void closeWakeEvent(SystemWindow& w) {
    if (w.wake != nullptr) CloseHandle(w.wake);
    w.wake = nullptr;
}

// The class, the image, the window; "" on success, else the reason.
std::string openWindow(SystemWindow& w, const std::string& title) {
    if (!registerClass()) return lastErrorText("RegisterClassEx");
    if (std::string why = makeImage(w, 1); !why.empty()) return why;
    w.window = CreateWindowExW(0, windowClassName, widened(title).c_str(), windowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               surfaceWidth, surfaceHeight, nullptr, nullptr, GetModuleHandleW(nullptr), &w);
    if (w.window == nullptr) return lastErrorText("CreateWindowEx");
    // The scale of the monitor the window was made on, as fits its work
    // area, before it is sized.
    setScale(w, fittedScale(MonitorFromWindow(w.window, MONITOR_DEFAULTTONEAREST), windowDpi(w.window)));
    // No input method for the window: a key must reach it as a key, not
    // start a composition.
    ImmAssociateContext(w.window, nullptr);
    fitClientArea(w, true);
    ShowWindow(w.window, SW_SHOWNORMAL);
    SetForegroundWindow(w.window);
    SetFocus(w.window);
    UpdateWindow(w.window);
    // Keeps the display on for as long as this thread runs; the system drops
    // the request by itself if the process dies.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    switchScreenSaverOff();
    return "";
}

void handleMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

// ---- the window system's part of display/window_system.h ---------------------

SystemWindow* startWindow(DisplayThread& thread, DisplaySurface& surface, const std::string& title, std::string& why) {
    auto w = std::make_unique<SystemWindow>();
    w->thread = &thread;
    w->surface = &surface;
    w->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (w->wake == nullptr) {
        why = lastErrorText("CreateEvent");
        return nullptr;
    }
    // Sleep() and the 10 ms presentation in steps of 1 ms, not the default 15.6.
    timeBeginPeriod(1);
    why = openWindow(*w, title);
    if (why.empty()) {
        w->beeper = makeBeeper();
        return w.release();
    }
    if (w->image != nullptr) DeleteObject(w->image);
    timeEndPeriod(1);
    closeWakeEvent(*w);
    return nullptr;
}

// startWindow has shown the window already: on Windows showing never waits
// for anything, whether the window comes up minimised or not.
void showWindow(SystemWindow&) {}

std::optional<Clock::time_point> windowDeadline(SystemWindow& w) { return beeperDeadline(*w.beeper); }

void waitForEvents(SystemWindow& w, int timeoutMs) {
    DWORD timeout = timeoutMs == noTimeout ? INFINITE : DWORD(timeoutMs);
    MsgWaitForMultipleObjectsEx(1, &w.wake, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    handleMessages();
    keepBeeperSchedule(*w.beeper);
}

WindowImage windowImage(SystemWindow& w) {
    GdiFlush();  // GDI must be done with the image before it is written
    if (w.scale == 1) return {w.imageBits, surfaceWidth};
    return {w.unscaled.data(), surfaceWidth};
}

void showRect(SystemWindow& w, PixelRect r) {
    if (w.scale != 1) {
        scaleRect(w.unscaled.data(), surfaceWidth, r, w.scale, w.imageBits, surfaceWidth * w.scale);
        r = scaledRect(r, w.scale);
    }
    if (HDC dc = GetDC(w.window)) {
        drawRect(w, dc, r);
        ReleaseDC(w.window, dc);
    }
}

void wakeWindow(SystemWindow& w) { SetEvent(w.wake); }

// The thread may sit in a loop of the system's own (the window menu, a move
// by the title bar), which sees no event: cancelling it lets the thread get
// back to its loop and stop.
void wakeWindowToStop(SystemWindow& w) {
    SetEvent(w.wake);
    PostMessageW(w.window, WM_CANCELMODE, 0, 0);
}

void startBeep(SystemWindow& w) { startTone(*w.beeper); }

void stopWindow(SystemWindow* w) {
    SetThreadExecutionState(ES_CONTINUOUS);
    restoreScreenSaver();
    DestroyWindow(w->window);
    DeleteObject(w->image);
    releaseBeeper(w->beeper);
    timeEndPeriod(1);
    closeWakeEvent(*w);
    delete w;
}

void sleepMilliseconds(int ms) {
    if (ms > 0) Sleep(DWORD(ms));
}
