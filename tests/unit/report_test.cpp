#include "link/report.h"

#include <gtest/gtest.h>

#include <string>

#include "display/window_system.h"
#include "link/port_spec.h"
#include "tests/support/glyphs.h"

namespace {

// A surface without a window whose sleeps only add up on a fake clock.
struct ReportTest : ::testing::Test {
    DisplaySurface s;
    int slept = 0;

    void SetUp() override {
        resetSurface(s);
        setHooks(s, {.sleepMs = [this](int ms) { slept += ms; }});
    }

    std::string rowText(int row) {
        std::string text = shownText(s, row, 1, textColumns);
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
        reportLinkFailure(s, withPortSpecSuffix(c.settingsLine));
        EXPECT_EQ(rowText(1), c.firstLine);
        EXPECT_EQ(rowText(2), " Check huelink.ini");
        EXPECT_EQ(rowText(3), " for COM port number and speed");
        EXPECT_EQ(rowText(4), " Check Arduino connection");
        EXPECT_EQ(rowText(5), "");
        writeText(s, "X", LineEnd::no);  // the cursor waits at the start of row 5
        EXPECT_EQ(rowText(5), "X");
    }
}

TEST_F(ReportTest, BytesFromTheSettingsLineFollowTheTextRules) {
    // A line feed before the colon moves the rest of the report down a row.
    reportLinkFailure(s, withPortSpecSuffix("AB\nCD:9600"));
    EXPECT_EQ(rowText(1), " Error opening AB");
    EXPECT_EQ(rowText(2), "CD:");
    EXPECT_EQ(rowText(3), " Check huelink.ini");
    EXPECT_EQ(rowText(5), " Check Arduino connection");
}

TEST_F(ReportTest, WaitsTenSecondsUnlessAKeyEndsItAtOnce) {
    reportLinkFailure(s, withPortSpecSuffix("COM3:9600"));
    EXPECT_EQ(slept, 10000);

    resetSurface(s);
    slept = 0;
    queueKey(s, "x");
    reportLinkFailure(s, withPortSpecSuffix("COM3:9600"));
    EXPECT_EQ(slept, 0);
    EXPECT_EQ(takeKey(s), "x");  // left for the program's key check
}

}  // namespace
