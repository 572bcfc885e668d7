// The form the command line's output takes on Windows: UTF-16 for a
// console, the console's code page for a file or a pipe that cmd's `type`
// or Windows PowerShell 5.1 reads back there, UTF-8 with no console.
#include <gtest/gtest.h>

#include <string>

#include "app/standard_output_win32.h"

namespace {

TEST(OutputEncoding, AConsoleGetsUtf16AFileTheConsolesCodePageOrUtf8WithoutOne) {
    const struct {
        bool toConsole;
        unsigned consoleCodePage;
        OutputEncoding::Kind kind;
        unsigned codePage;
    } cases[] = {
        {true, 850, OutputEncoding::console, 0},
        {true, 0, OutputEncoding::console, 0},  // a console of the parent's, attached
        {false, 850, OutputEncoding::inCodePage, 850},
        {false, 1252, OutputEncoding::inCodePage, 1252},
        {false, 65001, OutputEncoding::utf8, 0},  // chcp 65001: UTF-8 is its code page
        {false, 0, OutputEncoding::utf8, 0},      // no console at all
    };
    for (const auto& c : cases) {
        OutputEncoding encoding = outputEncoding(c.toConsole, c.consoleCodePage);
        EXPECT_EQ(encoding.kind, c.kind) << c.toConsole << " " << c.consoleCodePage;
        if (c.kind == OutputEncoding::inCodePage) {
            EXPECT_EQ(encoding.codePage, c.codePage);
        }
    }
}

TEST(InCodePage, TheConsolesCodePageWithAQuestionMarkForWhatItLacks) {
    const std::string german = "Serielles USB-Ger\xC3\xA4t (COM3)";  // "Gerät"
    const struct {
        std::string text;
        unsigned codePage;
        std::string bytes;
    } cases[] = {
        {german, 850, "Serielles USB-Ger\x84t (COM3)"},  // a German console's OEM code page
        {german, 437, "Serielles USB-Ger\x84t (COM3)"},
        {german, 1252, "Serielles USB-Ger\xE4t (COM3)"},  // chcp 1252
        {"\xE2\x82\xAC", 1252, "\x80"},                   // "€"
        {"\xE2\x82\xAC", 850, "?"},                       // code page 850 has no euro sign
        // No look-alike: "ł" is not "l", nor a full-width "Ａ" an "A".
        {"\xC5\x82\xC3\xB3", 1252, "?\xF3"},  // "łó"
        {"\xEF\xBC\xA1", 437, "?"},
        {"\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88", 932, "\x83\x7C\x81\x5B\x83\x67"},  // "ポート" in Shift JIS
        {german, 65001, german},
        // UTF-7 takes neither flags nor a replacement character.
        {"Ger\xC3\xA4t", 65000, "Ger+AOQ-t"},
        // A code page the system does not know: UTF-8 rather than nothing.
        {german, 12345, german},
        {"", 850, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inCodePage(c.text, c.codePage), c.bytes) << c.codePage << " " << c.text;
}

}  // namespace
