// The settings line: the first line of the settings file, the only one ever
// read. Which file that is, is the program's choice (app/settings_place.h).
// Platform-free.
#pragma once

#include <cstddef>
#include <string>

// The most of the first line that is read, in bytes: far beyond any real
// settings line, and small enough that whatever the file holds (a line
// without end, gigabytes without a line feed) costs no time or memory.
constexpr std::size_t settingsLineLimit = 4096;

// The first line of the settings file at `path`, as bytes, without its
// line end. Read as text mode reads it on Windows, on every system alike: a CR
// LF pair counts as one LF. Then the LF that ends the line is removed and so
// is a CR right before it; a last line without LF loses a CR at its very end;
// a lone CR inside the line stays. Of a longer line only its first
// settingsLineLimit bytes count, as if it ended there. A UTF-8 byte-order
// mark at the very start of the file (as Notepad writes it) is not part of
// the line, and the blanks and tabs that begin the line are dropped.
// A missing, unreadable or empty file, or one that is not a regular file
// (a directory, a named pipe, a device), gives "".
std::string readSettingsLine(const std::string& path);
