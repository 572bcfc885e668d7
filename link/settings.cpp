#include "link/settings.h"

#include <cstdio>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
constexpr char separator = '\\';
#else
constexpr char separator = '/';
#endif

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Binary mode, so that every system sees the same bytes; the text-mode rules
// are applied by the caller. Paths are UTF-8: on Windows, fopen would take
// them in the ANSI code page and miss a folder with any other character.
std::FILE* openForReading(const std::string& path) {
#ifdef _WIN32
    int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return nullptr;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    return _wfopen(wide.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// Raw bytes up to the first LF (not kept); whether an LF ended them.
bool readUpToLineFeed(std::FILE* file, std::string& bytes) {
    for (int c; (c = std::getc(file)) != EOF;) {
        if (c == '\n') return true;
        bytes.push_back(static_cast<char>(c));
    }
    return false;
}

void dropTrailingCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

std::string settingsPath(const std::string& directory) { return directory + separator + "huelink.ini"; }

std::string readSettingsLine(const std::string& directory) {
    std::unique_ptr<std::FILE, FileCloser> file(openForReading(settingsPath(directory)));
    if (!file) return {};
    std::string line;
    if (readUpToLineFeed(file.get(), line)) {
        // Text mode reads the CR of a CR LF pair as part of the LF; the CR
        // that may stand before that pair is then removed with the line end.
        dropTrailingCarriageReturn(line);
        dropTrailingCarriageReturn(line);
    } else {
        dropTrailingCarriageReturn(line);
    }
    return line;
}
