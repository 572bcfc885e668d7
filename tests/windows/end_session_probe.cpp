// Tells huelink's window that the session ends, as Windows does: first
// WM_QUERYENDSESSION, then WM_ENDSESSION with the given wParam (1: the
// session ends, 0: it goes on) and lParam (a number; 1 is ENDSESSION_CLOSEAPP,
// the Restart Manager asking the program to close). Exit status 1 when no
// huelink window is found, 2 on wrong arguments.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    HWND window = FindWindowW(L"huelink.window", nullptr);
    if (window == nullptr) return 1;
    WPARAM ending = std::strtoul(argv[1], nullptr, 10) != 0 ? TRUE : FALSE;
    LPARAM reason = LPARAM(std::strtoul(argv[2], nullptr, 10));
    SendMessageW(window, WM_QUERYENDSESSION, 0, reason);
    SendMessageW(window, WM_ENDSESSION, ending, reason);
    return 0;
}
