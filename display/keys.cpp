// Key-queue entries from keyboard input, the same for every window system.

#include "display/keys.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "display/font.h"
#include "platform/utf8.h"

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
        const Utf8Step decoded = decodeUtf8(utf8);
        utf8.remove_prefix(decoded.length);
        if (!decoded.character) continue;
        const std::string entry = characterEntry(*decoded.character);
        if (!entry.empty()) queue(context, entry);
    }
}
