// What the command line (command_line.cpp) needs of the system it runs on,
// one file per system: command_line_posix.cpp on Linux, command_line_win32.cpp
// on Windows. CMake picks the file.
//
// - programArguments (app/command_line.h): the arguments, as UTF-8.
// - writeStandard: all of a text to standard output or standard error, or
//   the system's words for why not.
// - finishStandardOutput: whatever the system still holds of the output,
//   handed on, or why it could not be.
// - systemHelp: the lines of --help that differ between the systems.
// - portLines, portTarget, pinningAdvice: what --list-ports shows of the
//   ports present, of the port the settings line names, and of how to keep
//   a board at its number. None of them opens a port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_place.h"

enum class StandardStream { output, error };

// Writes all of `text` to `stream`: "" when it was all taken, otherwise what
// went wrong, in the system's words ("No space left on device"). A stream
// that leads nowhere (closed, or no console to attach to) is an error.
std::string writeStandard(StandardStream stream, std::string_view text);

// "" once what standard output was given is with the system, otherwise what
// went wrong.
std::string finishStandardOutput();

// The part of --help that says where the settings are and what port N is.
std::string_view systemHelp();

// One line per port present, in number order; none when there are none.
// `place` is where the program would read its settings.
std::vector<std::string> portLines(const SettingsPlace& place);

// What port `portNumber` is with the settings at `place`: the device it
// would open and what it is, or why nothing would open.
std::string portTarget(const SettingsPlace& place, std::uint32_t portNumber);

// Lines that tell how to keep each board at the number it has now; none
// where the system keeps numbers itself.
std::vector<std::string> pinningAdvice(const SettingsPlace& place);
