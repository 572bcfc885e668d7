// UTF-8 as the program meets it: typed text from the window system, and file
// names that are shown. One decoder, so that what counts as well-formed is
// decided in one place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// One step through UTF-8 text: the bytes it took (at least 1) and the
// character, which is empty when those bytes are malformed.
struct Utf8Step {
    std::size_t length;
    std::optional<char32_t> character;
};

// Decodes the character at the start of non-empty `text`. Overlong forms,
// surrogates and values beyond U+10FFFF are malformed. A malformed step
// takes only the bytes that could still have begun a well-formed sequence,
// so a good character right after a broken one is kept.
Utf8Step decodeUtf8(std::string_view text);

// `bytes` with every byte that does not belong to a well-formed UTF-8
// sequence replaced by U+FFFD: a stray continuation byte, each byte of a
// truncated sequence, an overlong form, a surrogate, a code point above
// U+10FFFF. Valid text is returned unchanged.
std::string withInvalidUtf8Replaced(std::string_view bytes);

// `text` for a terminal: invalid UTF-8 as U+FFFD, and control characters
// (C0, DEL, C1) as "?", so that no name or argument shown can send the
// terminal commands.
std::string printable(std::string_view text);
