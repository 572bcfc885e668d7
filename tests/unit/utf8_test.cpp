#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::string shown;
};

const std::string fffd = "\xEF\xBF\xBD";

TEST(Utf8, EachInvalidByteBecomesAReplacementCharacter) {
    const Utf8Case cases[] = {
        {"ASCII", "huelink", "huelink"},
        {"empty", "", ""},
        {"two, three and four bytes",
         "K\xC3\xBC"
         "che \xE2\x82\xAC \xF0\x9F\x8E\xA8",
         "K\xC3\xBC"
         "che \xE2\x82\xAC \xF0\x9F\x8E\xA8"},
        {"highest code point U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"Latin-1 letter alone",
         "K\xFC"
         "che",
         "K" + fffd + "che"},
        {"lone continuation byte", "a\x80z", "a" + fffd + "z"},
        {"two continuation bytes", "\xBF\x80", fffd + fffd},
        {"truncated by the end", "ab\xE2\x82", "ab" + fffd + fffd},
        {"truncated by an ASCII byte",
         "\xF0\x9F\x8E"
         "A",
         fffd + fffd + fffd + "A"},
        {"truncated by a new lead", "\xC3\xC3\xBC", fffd + "\xC3\xBC"},
        {"overlong two bytes", "\xC0\xAF", fffd + fffd},
        {"overlong three bytes", "\xE0\x80\xAF", fffd + fffd + fffd},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", fffd + fffd + fffd + fffd},
        {"surrogate U+D800", "\xED\xA0\x80", fffd + fffd + fffd},
        {"last before surrogates U+D7FF", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"never a lead byte", "\xF5\xFF\xFE", fffd + fffd + fffd},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Utf8Case& c : cases)
        EXPECT_EQ(withInvalidUtf8Replaced(c.bytes), c.shown) << c.name;
}

TEST(Printable, ControlCharactersBecomeQuestionMarks) {
    EXPECT_EQ(printable("a\tb\x7F"
                        "c\n"),
              "a?b?c?");
    EXPECT_EQ(printable("K\xC3\xBC"
                        "che \xC2\xA0\xC2\x85"),
              "K\xC3\xBC"
              "che \xC2\xA0?");
    EXPECT_EQ(printable("\xC2"), "\xEF\xBF\xBD");
    // An escape sequence and a NUL, as an argument could hold them.
    EXPECT_EQ(printable(std::string("\x1B[2J\0x", 6)), "?[2J?x");
}

}  // namespace
