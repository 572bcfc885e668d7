// The settings file: huelink.ini beside the executable, of which only the
// first line is ever read. Platform-free.
#pragma once

#include <string>

// `directory` joined with "huelink.ini" by the system's separator ("/" here,
// "\" on Windows). A root keeps its own separator, so the joined path then
// holds two in a row, which both systems accept.
std::string settingsPath(const std::string& directory);

// The first line of the settings file in `directory`, as bytes, without its
// line end. Read as text mode reads it on Windows, on every system alike: a CR
// LF pair counts as one LF. Then the LF that ends the line is removed and so
// is a CR right before it; a last line without LF loses a CR at its very end;
// a lone CR inside the line, a byte-order mark, blanks and tabs all stay.
// No length limit. A missing, unreadable or empty file gives "".
std::string readSettingsLine(const std::string& directory);
