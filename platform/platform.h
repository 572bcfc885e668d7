// The little the program needs from the operating system outside its window
// and its serial port: where the executable is, how paths are separated, and
// reading the start of a file by its name. One file per system implements it
// (platform_posix.cpp, platform_win32.cpp); every path here is UTF-8.
//
//   executablePath       the running executable; "" when unknown
//   directorySeparators  every character that separates directories
//   directorySeparator   the one the system writes
//   entryExists          whether a path names anything; false when unsure
//   readFileStart        the start of a regular file; "" for anything else
//
// Threads: any; nothing here keeps state. Nothing fails loudly: each
// failure gives the empty answer said above.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The full path of the running executable; "" when the system cannot say.
std::string executablePath();

// Every character that separates directories in a path: "/" on Linux, "\"
// and "/" on Windows.
std::string_view directorySeparators();

// The separator the system writes itself: '/' on Linux, '\' on Windows.
char directorySeparator();

// Whether `path` names a directory entry of any kind: a file, a folder, a
// device, a link (even one that leads nowhere). An entry that cannot be
// looked at counts as none.
bool entryExists(const std::string& path);

// At most `limit` bytes from the start of the regular file at `path` (or of
// the regular file a link there leads to), as they are on disk. Anything
// else, such as a directory, a named pipe or a device, gives "" like a file
// that cannot be opened: opening it could wait for a writer, and reading it
// could block or never end. Opening never waits.
std::string readFileStart(const std::string& path, std::size_t limit);
