// What the command line (command_line.cpp) needs of the console of the
// system it runs on, one file per system: command_line_posix.cpp on Linux,
// command_line_win32.cpp on Windows. CMake picks the file. What --list-ports
// says that differs between the systems is app/port_outlook_system.h's.
//
// - programArguments (app/command_line.h): the arguments, as UTF-8.
// - writeStandard: all of a text to standard output or standard error, or
//   the system's words for why not.
// - finishStandardOutput: whatever the system still holds of the output,
//   handed on, or why it could not be.
// - systemHelp: the lines of --help that differ between the systems.
#pragma once

#include <string>
#include <string_view>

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
