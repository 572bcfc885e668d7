// huelink: pick a colour from the window, send it to the board as R,G,B.
#include "app/program.h"

int main() {
    startUp();
    for (;;)
        runPass();
}
