// The command line, read before any window opens: --version, --help and
// --list-ports, the same on every system (command_line.cpp), answered on the
// console the program was started from or wherever its output was sent.
#pragma once

#include <optional>
#include <string>
#include <vector>

// `arguments` are those after the program's name. nullopt when they ask for
// nothing (there are none): the program runs its window. Otherwise the exit
// status once the option has done its work (0), once its output could not
// be written, which standard error then says (1), or once a bad argument
// has been named on standard error with the usage line (2).
std::optional<int> runCommandLine(const std::vector<std::string>& arguments);

// The arguments after the program's name, as UTF-8; `argc` and `argv` as
// main got them (on Windows the command line is read again in UTF-16).
std::vector<std::string> programArguments(int argc, char** argv);
