// Where the program lives: the running executable's path, and the two
// names derived from it (the window title and the settings directory).
#pragma once

#include <string>

// The full path of the running executable; "" when the system cannot say.
std::string executablePath();

// The file name without its directory and without its extension: the text
// after the last directory separator, cut at its last dot.
std::string programTitle(const std::string& path);

// The directory part of `path`, without a trailing separator, except for a
// root ("/" or "C:\"), which keeps it.
std::string executableDirectory(const std::string& path);
