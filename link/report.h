// What the user sees when the port cannot be opened. Platform-free.
#pragma once

#include <string_view>

#include "display/surface.h"

// Writes the four advice lines from the text cursor on (row 1, column 1 on a
// freshly opened surface), the first naming the port description up to and including
// its first colon, then pauses ten seconds, which a key or the close button
// ends at its next check. Returns; the caller ends the program.
void reportLinkFailure(DisplaySurface& s, std::string_view portSpec);
