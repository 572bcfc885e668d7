// Scratch folders for the tests, the same way on every system.
#pragma once

#include <filesystem>
#include <string_view>

// A new, empty folder in the system's temporary folder, named `prefix` and
// six random letters or digits; empty when none could be made. The caller
// removes it.
std::filesystem::path makeScratchDir(std::string_view prefix);
