// Paths as the program handles them: UTF-8 text, split and joined at the
// system's directory separators (platform/platform.h). Platform-free.
#pragma once

#include <string>

// The folder part of `path`, without a trailing separator, except for a
// root ("/" or "C:\"), which keeps it; "" when `path` has no separator.
std::string folderOf(const std::string& path);

// `name` inside `folder`, joined by the system's separator; a folder that
// already ends in a separator (a root such as "/" or "C:\") gets no second
// one, and an empty folder gives `name` alone.
std::string joinPath(const std::string& folder, const std::string& name);
