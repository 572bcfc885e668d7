#include "platform/utf8.h"

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

}  // namespace

// The second-byte ranges exclude overlong forms (after E0 and F0),
// surrogates (after ED) and values beyond U+10FFFF (after F4).
Utf8Step decodeUtf8(std::string_view text) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80) return {1, lead};
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return {1, std::nullopt};  // stray continuation byte or a byte never used in UTF-8
    }
    // Skip only the bytes that could still have begun a valid sequence, so
    // that a good character right after a broken one is kept.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) return {i, std::nullopt};
        const bool fits = i == 1 ? isContinuation(byteAt(i), secondLow, secondHigh) : isContinuation(byteAt(i));
        if (!fits) return {i, std::nullopt};
        value = (value << 6) | (byteAt(i) & 0x3F);
    }
    return {length, value};
}

namespace {

// `text` with each byte of an ill-formed step as U+FFFD, and each character
// for which `hidden` holds as '?'.
template <class Hidden>
std::string repaired(std::string_view text, Hidden hidden) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const Utf8Step step = decodeUtf8(text);
        if (!step.character) {
            for (std::size_t i = 0; i < step.length; ++i)
                shown += replacementCharacter;
        } else if (hidden(*step.character)) {
            shown += '?';
        } else {
            shown += text.substr(0, step.length);
        }
        text.remove_prefix(step.length);
    }
    return shown;
}

}  // namespace

std::string withInvalidUtf8Replaced(std::string_view bytes) {
    return repaired(bytes, [](char32_t) { return false; });
}

std::string printable(std::string_view text) {
    return repaired(text, [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); });
}
