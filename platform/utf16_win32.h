// Text between the program's UTF-8 and the UTF-16 of the Windows functions,
// and the system's words for its error codes. For Windows files only.
#pragma once

#include <string>
#include <string_view>

// `utf8` as UTF-16. Bytes that are not UTF-8 become U+FFFD; "" stays "".
std::wstring widened(std::string_view utf8);

// `utf16` as UTF-8. A lone surrogate becomes U+FFFD; "" stays "".
std::string narrowed(std::wstring_view utf16);

// The system's own words for the error code `error` (GetLastError), on one
// line, without the line end and full stop FormatMessage gives them;
// "Windows error N" when the system has none.
std::string systemErrorText(unsigned long error);
