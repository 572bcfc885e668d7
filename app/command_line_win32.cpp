// The command line's Windows side, for huelink.exe and its console twin
// huelink.com (console_main_win32.cpp). huelink.exe is a windowed program,
// so it starts with no console: its output goes to the handles it was given
// when they were redirected (to a file or a pipe), otherwise to the console
// of the program that started it (cmd.exe, PowerShell), attached only for
// these options. Started from Explorer with no arguments, nothing of this
// runs. huelink.com has the console it was started from.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <optional>

#include "app/command_line.h"
#include "app/command_line_system.h"
#include "app/standard_output_win32.h"
#include "platform/utf16_win32.h"

namespace {

// Whether `handle` leads somewhere: GetFileType knows no type only for a
// handle that is none (or, with NO_ERROR, for one of a kind of its own).
bool isUsable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// The console of the program that started this one, attached on first use;
// INVALID_HANDLE_VALUE when it has none (started from Explorer or a
// service).
HANDLE parentConsole() {
    static HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A console takes UTF-16 whatever its code page; 8192 units at a time, well
// within what every console takes in one call, never cutting a surrogate
// pair in two. A console that takes nothing counts as a failure, or the
// loop would never end.
std::string writeConsole(HANDLE console, std::string_view text) {
    std::wstring wide = widened(text);
    std::wstring_view left = wide;
    while (!left.empty()) {
        DWORD written = 0;
        std::size_t count = std::min<std::size_t>(left.size(), 8192);
        if (count < left.size() && count > 1 && left[count - 1] >= 0xD800 && left[count - 1] <= 0xDBFF) --count;
        if (!WriteConsoleW(console, left.data(), DWORD(count), &written, nullptr))
            return systemErrorText(GetLastError());
        if (written == 0) return systemErrorText(ERROR_WRITE_FAULT);
        left.remove_prefix(std::min<std::size_t>(written, left.size()));
    }
    return {};
}

// A file or a pipe takes the bytes as they are.
std::string writeFile(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD count = DWORD(std::min<std::size_t>(bytes.size(), 1 << 20));
        if (!WriteFile(file, bytes.data(), count, &written, nullptr)) return systemErrorText(GetLastError());
        if (written == 0) return systemErrorText(ERROR_WRITE_FAULT);
        bytes.remove_prefix(written);
    }
    return {};
}

// The bytes of `text` in code page `codePage` by one set of the rules
// WideCharToMultiByte takes; nullopt when the code page refuses them.
std::optional<std::string> converted(const std::wstring& text, UINT codePage, DWORD flags, const char* missing) {
    int size = WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), nullptr, 0, missing, nullptr);
    if (size <= 0) return std::nullopt;
    std::string bytes(std::size_t(size), '\0');
    if (WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), bytes.data(), size, missing, nullptr) !=
        size)
        return std::nullopt;
    return bytes;
}

}  // namespace

OutputEncoding outputEncoding(bool toConsole, unsigned consoleCodePage) {
    if (toConsole) return {OutputEncoding::console};
    if (consoleCodePage == 0 || consoleCodePage == CP_UTF8) return {OutputEncoding::utf8};
    return {OutputEncoding::inCodePage, consoleCodePage};
}

std::string inCodePage(std::string_view utf8, unsigned codePage) {
    if (utf8.empty() || codePage == CP_UTF8) return std::string(utf8);
    std::wstring text = widened(utf8);
    // No best fit, so a missing character shows as missing. Some code pages
    // (the ISO-2022 ones, UTF-7, Symbol) take no flags, and UTF-7 not even
    // the '?': each is asked the way it allows.
    if (auto bytes = converted(text, codePage, WC_NO_BEST_FIT_CHARS, "?")) return *bytes;
    if (auto bytes = converted(text, codePage, 0, "?")) return *bytes;
    if (auto bytes = converted(text, codePage, 0, nullptr)) return *bytes;
    return std::string(utf8);
}

std::vector<std::string> programArguments(int argc, char** argv) {
    // The arguments main gets are in the ANSI code page; the system keeps
    // them in UTF-16, where every character survives.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) {
        if (argc > 1) arguments.assign(argv + 1, argv + argc);
        return arguments;
    }
    for (int i = 1; i < count; ++i)
        arguments.push_back(narrowed(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::string writeStandard(StandardStream stream, std::string_view text) {
    HANDLE handle = GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (!isUsable(handle)) handle = parentConsole();
    if (handle == INVALID_HANDLE_VALUE) return "there is no console to write to, and the output was not redirected";
    // GetConsoleOutputCP is 0 for a program with no console.
    OutputEncoding encoding = outputEncoding(isConsole(handle), GetConsoleOutputCP());
    if (encoding.kind == OutputEncoding::console) return writeConsole(handle, text);
    if (encoding.kind == OutputEncoding::inCodePage) return writeFile(handle, inCodePage(text, encoding.codePage));
    return writeFile(handle, text);
}

// WriteFile has handed every byte to the system: there is nothing of ours to
// flush. (FlushFileBuffers would wait on a pipe until its reader has read.)
std::string finishStandardOutput() { return {}; }

std::string_view systemHelp() {
    return "The port and speed come from the first line of huelink.ini beside the\n"
           "program, for example COM3:9600. Port N is the Windows port COMn, as\n"
           "Device Manager (under Ports) and --list-ports show it.\n";
}
