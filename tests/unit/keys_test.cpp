#include "display/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/font.h"

namespace {

std::string bytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values)
        s += static_cast<char>(static_cast<unsigned char>(v));
    return s;
}

TEST(CharacterEntry, EveryByteRoundTripsThroughItsCharacter) {
    for (unsigned byte = 1; byte < 256; ++byte) {
        EXPECT_EQ(characterEntry(cp437Unicode[byte]), bytes({byte})) << "byte " << byte;
    }
}

struct CharacterCase {
    char32_t typed;
    std::string entry;
};

class CharacterEntries : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterEntries, GiveTheCodePage437Byte) { EXPECT_EQ(characterEntry(GetParam().typed), GetParam().entry); }

INSTANTIATE_TEST_SUITE_P(TypedKeys, CharacterEntries,
                         ::testing::Values(CharacterCase{U'\r', bytes({13})},     // Enter
                                           CharacterCase{U'\x1B', bytes({27})},   // Escape
                                           CharacterCase{U'\t', bytes({9})},      // Tab
                                           CharacterCase{U'\b', bytes({8})},      // Backspace
                                           CharacterCase{U'\x01', bytes({1})},    // Ctrl-A
                                           CharacterCase{U'\x1A', bytes({26})},   // Ctrl-Z
                                           CharacterCase{U'\x7F', bytes({127})},  // Delete as a character
                                           CharacterCase{U'\0', ""},              // NUL is not a key
                                           CharacterCase{U'a', "a"}, CharacterCase{U' ', " "},
                                           CharacterCase{U'é', bytes({0x82})}, CharacterCase{U'½', bytes({0xAB})},
                                           CharacterCase{U'\u00A0', bytes({0xFF})},
                                           CharacterCase{U'€', "?"},  // not in code page 437
                                           CharacterCase{U'Ł', "?"}, CharacterCase{U'\U0001F600', "?"},
                                           CharacterCase{U'\uFFFF', "?"},
                                           CharacterCase{char32_t{0x110000}, ""}  // beyond Unicode
                                           ));

struct Utf8Case {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
};

void collect(void* context, std::string_view entry) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(entry);
}

class TypedText : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(TypedText, QueuesOneEntryPerCharacterWithACode) {
    std::vector<std::string> queued;
    forEachTypedCharacter(GetParam().text, collect, &queued);
    EXPECT_EQ(queued, GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Utf8, TypedText,
                         ::testing::Values(Utf8Case{"empty", "", {}}, Utf8Case{"ascii", "Ab1", {"A", "b", "1"}},
                                           Utf8Case{"two_byte", "\xC3\xA9", {bytes({0x82})}},
                                           Utf8Case{"three_byte", "\xE2\x96\x88", {bytes({0xDB})}},
                                           Utf8Case{"four_byte_without_code", "x\xF0\x9F\x98\x80y", {"x", "?", "y"}},
                                           Utf8Case{"no_code_is_unknown",
                                                    "a\xE2\x82\xAC"
                                                    "b",
                                                    {"a", "?", "b"}},
                                           Utf8Case{"control_keys", "\r\x1B", {bytes({13}), bytes({27})}},
                                           Utf8Case{"nul_skipped", std::string("a\0b", 3), {"a", "b"}},
                                           Utf8Case{"stray_continuation",
                                                    "\x80"
                                                    "A\xBF",
                                                    {"A"}},
                                           // Overlong forms of "A" must not type an A.
                                           Utf8Case{"overlong_two_byte",
                                                    "\xC1\x81"
                                                    "b\xC0\x80",
                                                    {"b"}},
                                           Utf8Case{"overlong_three_byte",
                                                    "\xE0\x81\x81"
                                                    "b",
                                                    {"b"}},
                                           Utf8Case{"overlong_four_byte",
                                                    "\xF0\x80\x81\x81"
                                                    "b",
                                                    {"b"}},
                                           Utf8Case{"surrogate",
                                                    "\xED\xA0\x80"
                                                    "A\xED\xBF\xBF",
                                                    {"A"}},
                                           Utf8Case{"beyond_unicode",
                                                    "\xF4\x90\x80\x80"
                                                    "A\xF5\x80\x80\x80",
                                                    {"A"}},
                                           Utf8Case{"invalid_bytes",
                                                    "\xFE\xFF"
                                                    "A",
                                                    {"A"}},
                                           Utf8Case{"truncated_at_end", "A\xE2\x96", {"A"}},
                                           Utf8Case{"truncated_before_ascii",
                                                    "\xE2\x96"
                                                    "A",
                                                    {"A"}},
                                           Utf8Case{"truncated_before_lead", "\xC3\xC3\xA9", {bytes({0x82})}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The PC keyboard's extended codes of each special key: unmodified, with
// Shift and with Ctrl; 0 where the combination has none.
struct SpecialCase {
    SpecialKey key;
    unsigned plain, shift, ctrl;
};

std::string expected(unsigned code) { return code ? bytes({255, code}) : ""; }

class SpecialKeys : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialKeys, GiveTheExtendedCode) {
    const SpecialCase& c = GetParam();
    EXPECT_EQ(specialKeyEntry(c.key, false, false, false), expected(c.plain));
    EXPECT_EQ(specialKeyEntry(c.key, true, false, false), expected(c.shift));
    EXPECT_EQ(specialKeyEntry(c.key, false, true, false), expected(c.ctrl));
}

TEST_P(SpecialKeys, NothingWithAlt) {
    for (bool shift : {false, true})
        for (bool ctrl : {false, true})
            EXPECT_EQ(specialKeyEntry(GetParam().key, shift, ctrl, true), "");
}

TEST_P(SpecialKeys, CtrlWinsOverShift) {
    EXPECT_EQ(specialKeyEntry(GetParam().key, true, true, false), expected(GetParam().ctrl));
}

INSTANTIATE_TEST_SUITE_P(
    PcKeyboard, SpecialKeys,
    ::testing::Values(SpecialCase{SpecialKey::f1, 59, 84, 94}, SpecialCase{SpecialKey::f2, 60, 85, 95},
                      SpecialCase{SpecialKey::f3, 61, 86, 96}, SpecialCase{SpecialKey::f4, 62, 87, 97},
                      SpecialCase{SpecialKey::f5, 63, 88, 98}, SpecialCase{SpecialKey::f6, 64, 89, 99},
                      SpecialCase{SpecialKey::f7, 65, 90, 100}, SpecialCase{SpecialKey::f8, 66, 91, 101},
                      SpecialCase{SpecialKey::f9, 67, 92, 102}, SpecialCase{SpecialKey::f10, 0, 0, 0},
                      SpecialCase{SpecialKey::f11, 133, 135, 137}, SpecialCase{SpecialKey::f12, 134, 136, 138},
                      SpecialCase{SpecialKey::home, 71, 71, 119}, SpecialCase{SpecialKey::up, 72, 72, 141},
                      SpecialCase{SpecialKey::pageUp, 73, 73, 132}, SpecialCase{SpecialKey::left, 75, 75, 115},
                      SpecialCase{SpecialKey::right, 77, 77, 116}, SpecialCase{SpecialKey::end, 79, 79, 117},
                      SpecialCase{SpecialKey::down, 80, 80, 145}, SpecialCase{SpecialKey::pageDown, 81, 81, 118},
                      SpecialCase{SpecialKey::insert, 82, 82, 146}, SpecialCase{SpecialKey::del, 83, 83, 147},
                      SpecialCase{SpecialKey::keypadCentre, 0, 0, 0}));

TEST(SpecialKeys, UnknownKeyValueGivesNothing) {
    EXPECT_EQ(specialKeyEntry(static_cast<SpecialKey>(200), false, false, false), "");
}

}  // namespace
