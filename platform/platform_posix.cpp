// The platform layer on Linux.
#include "platform/platform.h"

#include <unistd.h>

#include <vector>

std::string executablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::string_view directorySeparators() { return "/"; }

char directorySeparator() { return '/'; }

std::FILE* openForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
