#include "app/paths.h"

#include "display/utf8.h"
#include "platform/platform.h"

std::string programTitle(const std::string& path) {
    std::size_t slash = path.find_last_of(directorySeparators());
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string windowTitle(const std::string& executablePath, const std::string& startedAs) {
    return withInvalidUtf8Replaced(programTitle(executablePath.empty() ? startedAs : executablePath));
}

std::string executableDirectory(const std::string& path) {
    std::size_t slash = path.find_last_of(directorySeparators());
    if (slash == std::string::npos) return {};
    // A root keeps its separator: "/" on POSIX, "C:\" on Windows.
    bool root = slash == 0 || (slash == 2 && path[1] == ':');
    return path.substr(0, root ? slash + 1 : slash);
}
