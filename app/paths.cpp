#include "app/paths.h"

#include "platform/platform.h"
#include "platform/utf8.h"

std::string programTitle(const std::string& path) {
    std::size_t slash = path.find_last_of(directorySeparators());
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string windowTitle(const std::string& executablePath, const std::string& startedAs) {
    return withInvalidUtf8Replaced(programTitle(executablePath.empty() ? startedAs : executablePath));
}
