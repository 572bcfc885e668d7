#include "platform/path.h"

#include "platform/platform.h"

std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of(directorySeparators());
    if (slash == std::string::npos) return {};
    // A root keeps its separator: "/" on POSIX, "C:\" on Windows.
    bool root = slash == 0 || (slash == 2 && path[1] == ':');
    return path.substr(0, root ? slash + 1 : slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    bool endsInSeparator = directorySeparators().find(folder.back()) != std::string::npos;
    return endsInSeparator ? folder + name : folder + directorySeparator() + name;
}
