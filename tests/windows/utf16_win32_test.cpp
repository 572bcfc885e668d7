// The conversion between UTF-8 and the UTF-16 of the Windows functions.
#include "platform/utf16_win32.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, WidensAndNarrowsAnyCharacter) {
    const std::pair<std::string, std::wstring> cases[] = {
        {"", L""},
        {"huelink", L"huelink"},
        {"C:\\K\xC3\xBC"
         "che",
         L"C:\\K\u00FCche"},
        {"\xE2\x82\xAC", L"\u20AC"},                               // three bytes
        {"\xF0\x9F\x8E\xA8", std::wstring{L'\xD83C', L'\xDFA8'}},  // a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},        // a NUL is a character like any
    };
    for (const auto& [utf8, utf16] : cases) {
        EXPECT_EQ(widened(utf8), utf16) << utf8;
        EXPECT_EQ(narrowed(utf16), utf8) << utf8;
    }
}

TEST(Utf16, WhatIsNotUtf8BecomesTheReplacementCharacter) {
    EXPECT_EQ(widened("a\xFF"
                      "b"),
              L"a\uFFFDb");
    EXPECT_EQ(narrowed(std::wstring{L'a', L'\xD800', L'b'}),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
