// The command line, read before any window opens. On Linux it takes
// --version, --help and --list-ports (command_line_posix.cpp); on Windows,
// where a windowed program has no console to answer on, arguments are
// ignored (command_line_win32.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

// `arguments` are those after the program's name. nullopt when they ask for
// nothing (there are none): the program runs its window. Otherwise the exit
// status once the option has done its work (0), or once a bad argument has
// been named on stderr with the usage line (2).
std::optional<int> runCommandLine(const std::vector<std::string>& arguments);
