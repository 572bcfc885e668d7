// Key-queue entries from keyboard input, the same for every window system.

#include "display/keys.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "display/font.h"

namespace {

// Extended codes of the PC keyboard for each special key: unmodified, with
// Shift, with Ctrl. 0 means the combination has no code. Shift leaves the
// cursor keys unchanged, as on the PC.
struct SpecialCodes {
    std::uint8_t plain;
    std::uint8_t shift;
    std::uint8_t ctrl;
};

constexpr std::size_t specialKeyCount = static_cast<std::size_t>(SpecialKey::keypadCentre) + 1;

// In the order of SpecialKey.
constexpr std::array<SpecialCodes, specialKeyCount> specialCodes = {{
    {59, 84, 94},     // f1
    {60, 85, 95},     // f2
    {61, 86, 96},     // f3
    {62, 87, 97},     // f4
    {63, 88, 98},     // f5
    {64, 89, 99},     // f6
    {65, 90, 100},    // f7
    {66, 91, 101},    // f8
    {67, 92, 102},    // f9
    {0, 0, 0},        // f10: never queued
    {133, 135, 137},  // f11
    {134, 136, 138},  // f12
    {71, 71, 119},    // home
    {72, 72, 141},    // up
    {73, 73, 132},    // pageUp
    {75, 75, 115},    // left
    {77, 77, 116},    // right
    {79, 79, 117},    // end
    {80, 80, 145},    // down
    {81, 81, 118},    // pageDown
    {82, 82, 146},    // insert
    {83, 83, 147},    // del
    {0, 0, 0},        // keypadCentre
}};

constexpr unsigned char specialPrefix = 255;

using CodeAndByte = std::pair<char32_t, std::uint8_t>;

// Every byte but 0 under the character it stands for, sorted for lookup.
// Byte 0 (U+0000) is left out: a NUL is no typed character.
std::array<CodeAndByte, 255> makeReverseTable() {
    std::array<CodeAndByte, 255> table{};
    for (std::size_t byte = 1; byte < 256; ++byte) {
        table[byte - 1] = {cp437Unicode[byte], static_cast<std::uint8_t>(byte)};
    }
    std::sort(table.begin(), table.end());
    return table;
}

const std::array<CodeAndByte, 255>& reverseTable() {
    static const std::array<CodeAndByte, 255> table = makeReverseTable();
    return table;
}

std::string oneByte(unsigned value) { return std::string(1, static_cast<char>(static_cast<unsigned char>(value))); }

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// One step through UTF-8 text: the bytes it took (at least 1) and the
// character, which is empty when those bytes were malformed.
struct Decoded {
    std::size_t length;
    std::optional<char32_t> character;
};

// Decodes the character at the start of non-empty `text`. The second-byte
// ranges exclude overlong forms, surrogates and values beyond U+10FFFF.
Decoded decodeOne(std::string_view text) {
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

}  // namespace

std::string specialKeyEntry(SpecialKey key, bool shift, bool ctrl, bool alt) {
    const auto index = static_cast<std::size_t>(key);
    if (alt || index >= specialCodes.size()) return "";
    const SpecialCodes& codes = specialCodes[index];
    const std::uint8_t code = ctrl ? codes.ctrl : shift ? codes.shift : codes.plain;
    if (code == 0) return "";
    std::string entry(1, static_cast<char>(specialPrefix));
    entry += static_cast<char>(code);
    return entry;
}

std::string characterEntry(char32_t c) {
    // Enter, Escape, Tab, Backspace and Ctrl-letters arrive as ASCII control
    // characters; their codes are the bytes themselves.
    if ((c >= 1 && c <= 31) || c == 127) return oneByte(static_cast<unsigned>(c));
    if (c == 0 || isSurrogate(c) || c > 0x10FFFF) return "";
    const auto& table = reverseTable();
    const auto found = std::lower_bound(table.begin(), table.end(), CodeAndByte{c, 0});
    if (found == table.end() || found->first != c) return std::string(unknownKeyEntry);
    return oneByte(found->second);
}

std::string utf16UnitEntry(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) return std::string(unknownKeyEntry);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return "";
    return characterEntry(unit);
}

void forEachTypedCharacter(std::string_view utf8, void (*queue)(void*, std::string_view), void* context) {
    while (!utf8.empty()) {
        const Decoded decoded = decodeOne(utf8);
        utf8.remove_prefix(decoded.length);
        if (!decoded.character) continue;
        const std::string entry = characterEntry(*decoded.character);
        if (!entry.empty()) queue(context, entry);
    }
}
