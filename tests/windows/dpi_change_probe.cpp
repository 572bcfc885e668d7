// Tells huelink's window that the DPI of its monitor is now DPI, as Windows
// does when the window reaches a monitor of another scaling or the scaling
// is changed: WM_DPICHANGED with the new DPI and the window's own rectangle
// as the suggested one. Exit status 1 when no huelink window is found, 2 on
// wrong arguments.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    unsigned long dpi = std::strtoul(argv[1], nullptr, 10);
    if (dpi == 0 || dpi > 0xFFFF) return 2;
    HWND window = FindWindowW(L"huelink.window", nullptr);
    if (window == nullptr) return 1;
    RECT suggested{};
    GetWindowRect(window, &suggested);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    return 0;
}
