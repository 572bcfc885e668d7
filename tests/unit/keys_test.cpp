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

// Samples of the PC keyboard's extended codes, as the PC documents them:
// the function keys, Shift and Ctrl with them (F11 and F12 lie apart from
// F1 to F9), the cursor block with Shift (unchanged) and Ctrl; F10 and Alt
// combinations give nothing.
struct SpecialCase {
    const char* name;
    SpecialKey key;
    bool shift, ctrl, alt;
    std::string entry;
};

class SpecialKeys : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialKeys, GiveTheExtendedCode) {
    const SpecialCase& c = GetParam();
    EXPECT_EQ(specialKeyEntry(c.key, c.shift, c.ctrl, c.alt), c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    PcKeyboard, SpecialKeys,
    ::testing::Values(SpecialCase{"f1", SpecialKey::f1, false, false, false, bytes({255, 59})},
                      SpecialCase{"shift_f1", SpecialKey::f1, true, false, false, bytes({255, 84})},
                      SpecialCase{"ctrl_f1", SpecialKey::f1, false, true, false, bytes({255, 94})},
                      SpecialCase{"ctrl_shift_f1", SpecialKey::f1, true, true, false, bytes({255, 94})},
                      SpecialCase{"f5", SpecialKey::f5, false, false, false, bytes({255, 63})},
                      SpecialCase{"f9", SpecialKey::f9, false, false, false, bytes({255, 67})},
                      SpecialCase{"shift_f9", SpecialKey::f9, true, false, false, bytes({255, 92})},
                      SpecialCase{"ctrl_f9", SpecialKey::f9, false, true, false, bytes({255, 102})},
                      SpecialCase{"f10", SpecialKey::f10, false, false, false, ""},
                      SpecialCase{"shift_f10", SpecialKey::f10, true, false, false, ""},
                      SpecialCase{"ctrl_f10", SpecialKey::f10, false, true, false, ""},
                      SpecialCase{"f11", SpecialKey::f11, false, false, false, bytes({255, 133})},
                      SpecialCase{"f12", SpecialKey::f12, false, false, false, bytes({255, 134})},
                      SpecialCase{"shift_f11", SpecialKey::f11, true, false, false, bytes({255, 135})},
                      SpecialCase{"ctrl_f12", SpecialKey::f12, false, true, false, bytes({255, 138})},
                      SpecialCase{"home", SpecialKey::home, false, false, false, bytes({255, 71})},
                      SpecialCase{"up", SpecialKey::up, false, false, false, bytes({255, 72})},
                      SpecialCase{"shift_up", SpecialKey::up, true, false, false, bytes({255, 72})},
                      SpecialCase{"ctrl_up", SpecialKey::up, false, true, false, bytes({255, 141})},
                      SpecialCase{"page_up", SpecialKey::pageUp, false, false, false, bytes({255, 73})},
                      SpecialCase{"left", SpecialKey::left, false, false, false, bytes({255, 75})},
                      SpecialCase{"ctrl_right", SpecialKey::right, false, true, false, bytes({255, 116})},
                      SpecialCase{"end", SpecialKey::end, false, false, false, bytes({255, 79})},
                      SpecialCase{"down", SpecialKey::down, false, false, false, bytes({255, 80})},
                      SpecialCase{"ctrl_page_down", SpecialKey::pageDown, false, true, false, bytes({255, 118})},
                      SpecialCase{"ctrl_home", SpecialKey::home, false, true, false, bytes({255, 119})},
                      SpecialCase{"ctrl_page_up", SpecialKey::pageUp, false, true, false, bytes({255, 132})},
                      SpecialCase{"insert", SpecialKey::insert, false, false, false, bytes({255, 82})},
                      SpecialCase{"delete", SpecialKey::del, false, false, false, bytes({255, 83})},
                      SpecialCase{"shift_delete", SpecialKey::del, true, false, false, bytes({255, 83})},
                      SpecialCase{"ctrl_delete", SpecialKey::del, false, true, false, bytes({255, 147})},
                      SpecialCase{"keypad_centre", SpecialKey::keypadCentre, false, false, false, ""},
                      SpecialCase{"alt_f1", SpecialKey::f1, false, false, true, ""},
                      SpecialCase{"alt_shift_f12", SpecialKey::f12, true, false, true, ""},
                      SpecialCase{"alt_up", SpecialKey::up, false, false, true, ""},
                      SpecialCase{"ctrl_alt_delete", SpecialKey::del, false, true, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpecialKeys, UnknownKeyValueGivesNothing) {
    EXPECT_EQ(specialKeyEntry(static_cast<SpecialKey>(200), false, false, false), "");
}

}  // namespace
