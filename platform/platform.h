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
//   unreadableBecause    why a path is no readable settings file; "" when it is
//   fillClosedStandardStreams  the null device in place of closed 0, 1, 2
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

// Why the settings file at `path` cannot be read as one, in a few words ("a
// folder", "a link that leads nowhere", "not a regular file", "unreadable
// (Permission denied)"), to follow "is"; "" when it is a regular file that
// opens for reading.
std::string unreadableBecause(const std::string& path);

// Opens the null device onto each of the standard descriptors (input,
// output, error) that the program was started without. Otherwise the first
// files the program makes (its wake-up, its signal pipe) would take those
// numbers, and a library's line on standard error would land in them. Does
// nothing where the system has no such descriptors to lose.
void fillClosedStandardStreams();
