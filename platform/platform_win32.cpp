// The platform layer on Windows, and the one conversion between UTF-8 and
// UTF-16 that every Windows file uses.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "platform/utf16_win32.h"

std::wstring widened(std::string_view utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

std::string narrowed(std::wstring_view utf16) {
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), text.data(), n, nullptr, nullptr);
    return text;
}

std::string systemErrorText(unsigned long error) {
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n > 0 ? narrowed(std::wstring_view(text, n)) : std::string();
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(error) : message;
}

std::string executablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return narrowed(std::wstring_view(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string_view directorySeparators() { return "\\/"; }

char directorySeparator() { return '\\'; }

namespace {

// A file on a disk, not a directory: a named pipe or a device (a console,
// a serial port) is refused like a file that is not there.
bool isRegularFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// By its UTF-16 name, because the ANSI functions would take the path in the
// ANSI code page and miss a folder with any other character. Others may go
// on reading and writing it meanwhile, as the C runtime's fopen allows.
HANDLE openRegularFile(const std::string& path) {
    HANDLE file = CreateFileW(widened(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || isRegularFile(file)) return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

// Reads until `limit` bytes, the end of the file or an error.
std::string readUpTo(HANDLE file, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        DWORD n = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(limit - got, 1 << 20));
        if (!ReadFile(file, bytes.data() + got, want, &n, nullptr) || n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

bool entryExists(const std::string& path) {
    // The attributes of the entry itself: a reparse point (a link) is not
    // followed, so one that leads nowhere still counts.
    return GetFileAttributesW(widened(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string readFileStart(const std::string& path, std::size_t limit) {
    HANDLE file = openRegularFile(path);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes = readUpTo(file, limit);
    CloseHandle(file);
    return bytes;
}

std::string unreadableBecause(const std::string& path) {
    DWORD attributes = GetFileAttributesW(widened(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a folder";
    HANDLE file = openRegularFile(path);
    if (file == INVALID_HANDLE_VALUE) return "unreadable";
    CloseHandle(file);
    return {};
}

// A Windows program's standard handles may be absent, but nothing the program
// makes can take their place, so there is nothing to fill.
void fillClosedStandardStreams() {}
