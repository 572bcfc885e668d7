// The little the program needs from the operating system outside its window
// and its serial port: where the executable is, how paths are separated, and
// opening a file by its name. One file per system implements it
// (platform_posix.cpp, platform_win32.cpp); every path here is UTF-8.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The full path of the running executable; "" when the system cannot say.
std::string executablePath();

// Every character that separates directories in a path: "/" on Linux, "\"
// and "/" on Windows.
std::string_view directorySeparators();

// The separator the system writes itself: '/' on Linux, '\' on Windows.
char directorySeparator();

// Opens the file at `path` for reading in binary mode, so that every system
// sees the same bytes. nullptr when it cannot be opened.
std::FILE* openForReading(const std::string& path);
