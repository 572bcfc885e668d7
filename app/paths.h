// The window title the program derives from its executable's path; the path
// itself comes from platform/platform.h, its folder from platform/path.h.
#pragma once

#include <string>

// The file name without its directory and without its extension: the text
// after the last directory separator, cut at its last dot.
std::string programTitle(const std::string& path);

// The window's title: programTitle of the executable's path, or of the name
// the program was started by when that path is unknown (""), as UTF-8 (a
// byte that is not becomes U+FFFD).
std::string windowTitle(const std::string& executablePath, const std::string& startedAs);
