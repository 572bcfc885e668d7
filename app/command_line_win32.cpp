// Windows: the program runs its window whatever the command line holds.
#include "app/command_line.h"

std::optional<int> runCommandLine(const std::vector<std::string>& /*arguments*/) { return std::nullopt; }
