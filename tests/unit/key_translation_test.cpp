// Keys whose character code page 437 lacks: each must still queue one entry,
// "?", or pressing it would not end the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/keys.h"

namespace {

TEST(KeyTranslation, EveryCharacterQueuesExactlyOneByte) {
    // Whatever the layout or input method types, one key gives one entry.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c == 0xD800) c = 0xE000;  // surrogates are halves, never typed characters
        const std::string entry = characterEntry(c);
        ASSERT_EQ(entry.size(), 1u) << "U+" << std::hex << unsigned(c);
    }
}

struct Layout {
    const char* name;
    char32_t typed;
    std::string entry;
};

class LettersOfOtherScripts : public testing::TestWithParam<Layout> {};

TEST_P(LettersOfOtherScripts, QueueTheirCodeOrAQuestionMark) {
    EXPECT_EQ(characterEntry(GetParam().typed), GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(Keyboards, LettersOfOtherScripts,
                         testing::Values(Layout{"cyrillic_ef", U'ф', "?"}, Layout{"cyrillic_capital_ya", U'Я', "?"},
                                         Layout{"hebrew_alef", U'א', "?"}, Layout{"greek_lambda", U'λ', "?"},
                                         Layout{"euro_sign", U'€', "?"}, Layout{"cjk", U'中', "?"},
                                         // Code page 437 has a few Greek letters: they keep their codes.
                                         Layout{"greek_alpha", U'α', "\xE0"},
                                         Layout{"greek_capital_sigma", U'Σ', "\xE4"},
                                         Layout{"german_sharp_s", U'ß', "\xE1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyTranslation, NoCharacterGivesNothing) {
    EXPECT_EQ(characterEntry(U'\0'), "");
    EXPECT_EQ(characterEntry(char32_t{0xD800}), "");
    EXPECT_EQ(characterEntry(char32_t{0xDFFF}), "");
    EXPECT_EQ(characterEntry(char32_t{0x110000}), "");
}

TEST(KeyTranslation, UnknownKeysQueueAQuestionMark) { EXPECT_EQ(unknownKeyEntry, "?"); }

struct Unit {
    char16_t unit;
    std::string entry;
};

TEST(Utf16Units, OneEntryPerCharacterEvenBeyondTheBmp) {
    // Windows sends U+1F600 as the two units D83D DE00, one message each.
    for (const Unit& u :
         {Unit{u'a', "a"}, Unit{u'\r', "\r"}, Unit{u'é', "\x82"}, Unit{u'ф', "?"}, Unit{char16_t{0xD83D}, "?"},
          Unit{char16_t{0xDE00}, ""}, Unit{u'\0', ""}, Unit{u'\uFFFD', "?"}}) {
        EXPECT_EQ(utf16UnitEntry(u.unit), u.entry) << "unit " << std::hex << unsigned(u.unit);
    }
}

void collect(void* context, std::string_view entry) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(entry);
}

TEST(TypedText, CommittedTextOfAnotherScriptQueuesOneEntryPerCharacter) {
    std::vector<std::string> queued;
    forEachTypedCharacter(
        "\xD1\x84"          // ф
        "\xE4\xB8\xAD"      // 中
        "\xF0\x9F\x98\x80"  // U+1F600
        "a",
        collect, &queued);
    EXPECT_EQ(queued, (std::vector<std::string>{"?", "?", "?", "a"}));
}

}  // namespace
