// Text from the system (a file name) shown where UTF-8 is expected.
#pragma once

#include <string>
#include <string_view>

// `bytes` with every byte that does not belong to a well-formed UTF-8
// sequence replaced by U+FFFD: a stray continuation byte, each byte of a
// truncated sequence, an overlong form, a surrogate, a code point above
// U+10FFFF. Valid text is returned unchanged.
std::string withInvalidUtf8Replaced(std::string_view bytes);
