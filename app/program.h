// The program's frame: start-up in its fixed order, the loop pass, the end.
// What the program thread keeps lives in program.cpp: the surface, the link,
// and the button mask the pick step remembers between passes. The window is
// the display thread's (display/), the signal watch its own thread's
// (platform/signals.h).
#pragma once

#include <string>

// Watches for the ending signals, then opens the display, then the link
// (reporting and ending on failure), then draws the colour field.
// `startedAs` is the name the program was started by, for the title when
// the executable's own path is unknown.
void startUp(const std::string& startedAs);

// One pass: the pick step, the key check (a key closes the link and ends the
// program), a pause of 100 ms.
void runPass();

// Closes the display, releases the link if it is still open, exits with `code`.
[[noreturn]] void endProgram(int code);
