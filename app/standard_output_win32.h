// How the Windows side of the command line (command_line_win32.cpp) writes
// its UTF-8 text, in the form the reader at the other end expects: a
// console takes UTF-16; a file or a pipe is read by cmd's `type` and by
// Windows PowerShell 5.1 in the console's output code page, so it gets that
// code page while the program has a console; with no console at all there
// is no code page to go by, and it gets UTF-8.
#pragma once

#include <string>
#include <string_view>

struct OutputEncoding {
    enum Kind { console, inCodePage, utf8 } kind = utf8;
    unsigned codePage = 0;  // for `inCodePage`: the code page to write in
};

// `toConsole`: the handle is a console. `consoleCodePage`: the output code
// page of the console the program has (GetConsoleOutputCP), 0 for none. A
// console whose code page is UTF-8 takes the text as it is.
OutputEncoding outputEncoding(bool toConsole, unsigned consoleCodePage);

// `utf8` in code page `codePage`; a character the code page lacks becomes
// '?' (never a look-alike: "ł" is no "l"). `utf8` itself for UTF-8, and
// where the system knows no such code page.
std::string inCodePage(std::string_view utf8, unsigned codePage);
