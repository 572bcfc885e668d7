#include "link/report.h"

#include <gtest/gtest.h>

#include <string>

#include "display/font.h"
#include "link/port_spec.h"

namespace {

// A surface without a window whose sleeps only add up on a fake clock.
struct ReportTest : ::testing::Test {
    DisplaySurface s;
    int slept = 0;

    void SetUp() override {
        s.hooks.sleepMs = [this](int ms) { slept += ms; };
        resetSurface(s);
    }

    // The printable character whose glyph a cell shows; '?' for none.
    char cellCharacter(int row, int column) {
        Glyph g{};
        for (int dy = 0; dy < cellSize; ++dy)
            for (int dx = 0; dx < cellSize; ++dx)
                if (readPixel(s, (column - 1) * cellSize + dx, (row - 1) * cellSize + dy) == textForeground)
                    g[dy] |= 0x80 >> dx;
        for (int c = ' '; c < 0x7F; ++c)
            if (cp437Glyphs[c] == g) return static_cast<char>(c);
        return '?';
    }
    std::string rowText(int row) {
        std::string text;
        for (int column = 1; column <= textColumns; ++column)
            text += cellCharacter(row, column);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};

struct ReportCase {
    std::string settingsLine;
    std::string firstLine;
};

TEST_F(ReportTest, FourLinesNameThePortUpToItsFirstColon) {
    const ReportCase cases[] = {
        {"COM3:9600", " Error opening COM3:"},
        {"COM3:9600,N", " Error opening COM3:"},
        {"com12:", " Error opening com12:"},
        {"", " Error opening"},      // missing file: no colon at all
        {"COM3", " Error opening"},  // nor here
        {"LPT1:a:b", " Error opening LPT1:"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.settingsLine);
        resetSurface(s);
        reportLinkFailure(s, composePortSpec(c.settingsLine));
        EXPECT_EQ(rowText(1), c.firstLine);
        EXPECT_EQ(rowText(2), " Check huelink.ini");
        EXPECT_EQ(rowText(3), " for COM port number and speed");
        EXPECT_EQ(rowText(4), " Check Arduino connection");
        EXPECT_EQ(rowText(5), "");
        EXPECT_EQ(s.cursorRow, 5);
        EXPECT_EQ(s.cursorColumn, 1);
    }
}

TEST_F(ReportTest, BytesFromTheSettingsLineFollowTheTextRules) {
    // A line feed before the colon moves the rest of the report down a row.
    reportLinkFailure(s, composePortSpec("AB\nCD:9600"));
    EXPECT_EQ(rowText(1), " Error opening AB");
    EXPECT_EQ(rowText(2), "CD:");
    EXPECT_EQ(rowText(3), " Check huelink.ini");
    EXPECT_EQ(rowText(5), " Check Arduino connection");
}

TEST_F(ReportTest, WaitsTenSecondsUnlessAKeyEndsItAtOnce) {
    reportLinkFailure(s, composePortSpec("COM3:9600"));
    EXPECT_EQ(slept, 10000);

    resetSurface(s);
    slept = 0;
    queueKey(s, "x");
    reportLinkFailure(s, composePortSpec("COM3:9600"));
    EXPECT_EQ(slept, 0);
    EXPECT_EQ(takeKey(s), "x");  // left for the program's key check
}

}  // namespace
