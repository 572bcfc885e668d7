#include "app/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <vector>

namespace {

#ifdef _WIN32
constexpr const char* separators = "\\/";
#else
constexpr const char* separators = "/";
#endif

}  // namespace

std::string executablePath() {
#ifdef _WIN32
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            int bytes =
                WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(n), nullptr, 0, nullptr, nullptr);
            std::string path(bytes, '\0');
            WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(n), path.data(), bytes, nullptr, nullptr);
            return path;
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
#endif
}

std::string programTitle(const std::string& path) {
    std::size_t slash = path.find_last_of(separators);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string executableDirectory(const std::string& path) {
    std::size_t slash = path.find_last_of(separators);
    if (slash == std::string::npos) return {};
    // A root keeps its separator: "/" on POSIX, "C:\" on Windows.
    bool root = slash == 0 || (slash == 2 && path[1] == ':');
    return path.substr(0, root ? slash + 1 : slash);
}
