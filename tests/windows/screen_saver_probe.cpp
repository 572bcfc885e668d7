// Prints whether the system's screen saver is active (1) or not (0), as any
// program of the same session with a window sees it; with an argument 0 or 1, first sets
// it so for this session (no SPIF_UPDATEINIFILE). Exit status 1 when the
// setting cannot be read or set.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // The setting lives with the display driver (under Wine: the X server's
    // screen saver), which a program without a window may never load.
    if (HDC screen = GetDC(nullptr)) ReleaseDC(nullptr, screen);
    if (argc > 1) {
        BOOL active = std::strcmp(argv[1], "0") != 0;
        if (!SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active, nullptr, 0)) return 1;
    }
    BOOL active = FALSE;
    if (!SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) return 1;
    std::printf("%d\n", active ? 1 : 0);
    return 0;
}
