#include "field/pick.h"

#include <gtest/gtest.h>

#include "display/window_system.h"
#include "field/field_drawing.h"
#include "tests/support/field_reference.h"
#include "tests/support/glyphs.h"

namespace {

TEST(ColourText, DecimalRedGreenBlueIgnoringAlpha) {
    const std::pair<ColourValue, const char*> cases[] = {
        {0xFF3F40FD, "63,64,253"}, {0xFF000000, "0,0,0"},    {0xFFFFFFFF, "255,255,255"},
        {0x00010203, "1,2,3"},     {0x7F0A6400, "10,100,0"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(colourText(value), text);
}

struct PickTest : ::testing::Test {
    DisplaySurface s;
    std::int32_t previousButtons = 0;

    void SetUp() override {
        resetSurface(s);
        drawColourField(s);
        activationChanged(s, true);
    }
    void pointAt(int x, int y) { pointerMoved(s, x, y); }
    void press(bool down) { buttonChanged(s, leftButton, down); }
    std::optional<std::string> pass() { return pickStep(s, previousButtons); }

    // The characters shown in text row 1, cells 1 … 12 ('?' for a cell that
    // is no character at all).
    std::string readout() { return shownText(s, 1, 1, readoutWidth); }
};

TEST_F(PickTest, PressPicksTheColourUnderThePointerAndShowsIt) {
    pointAt(0, 0);
    press(true);
    EXPECT_EQ(pass(), "63,64,253");
    EXPECT_EQ(readout(), "63,64,253   ");
    EXPECT_EQ(readPixel(s, 96, 0), computeColourField()[96]);  // cell 13 untouched
}

TEST_F(PickTest, HoldingPicksOnceAndReleasingAllowsTheNext) {
    pointAt(213, 0);
    press(true);
    EXPECT_TRUE(pass());
    EXPECT_FALSE(pass());
    EXPECT_FALSE(pass());
    press(false);
    EXPECT_FALSE(pass());
    press(true);
    EXPECT_EQ(pass(), "253,63,64");
}

TEST_F(PickTest, OnlyTheLeftButtonAlonePicks) {
    pointAt(300, 100);
    for (int other : {rightButton, middleButton, extraButton1, extraButton2}) {
        SCOPED_TRACE(other);
        buttonChanged(s, other, true);
        EXPECT_FALSE(pass());
        press(true);
        EXPECT_FALSE(pass());  // left together with another button
        buttonChanged(s, other, false);
        press(false);
        EXPECT_FALSE(pass());
    }
}

TEST_F(PickTest, ActivatingClickDoesNotPick) {
    activationChanged(s, false);
    pointAt(50, 50);
    EXPECT_FALSE(pass());
    EXPECT_EQ(previousButtons, -1);
    activationChanged(s, true);
    press(true);  // arrives after activation, before any pass saw the window active
    EXPECT_FALSE(pass());
    press(false);
    EXPECT_FALSE(pass());
    press(true);
    EXPECT_TRUE(pass());
}

TEST_F(PickTest, ShortReadoutWipesALongerOne) {
    auto field = computeColourField();
    int longest = 0;  // the first field pixel with a ten-character colour
    while (colourText(field[longest]).size() < 10)
        ++longest;
    pointAt(longest % surfaceWidth, longest / surfaceWidth);
    press(true);
    auto longText = pass();
    ASSERT_TRUE(longText);
    ASSERT_EQ(longText->size(), 10u);
    press(false);
    pass();
    pointAt(300, 255);  // the black bottom row
    press(true);
    EXPECT_EQ(pass(), "0,0,0");
    EXPECT_EQ(readout(), "0,0,0       ");
}

TEST_F(PickTest, PickingTheReadoutReadsItsOwnPixels) {
    pointAt(0, 0);
    press(true);
    pass();
    press(false);
    pass();
    // Find a glyph pixel and a background pixel of the readout's first cell.
    int glyphX = -1, glyphY = -1;
    for (int y = 0; y < 8 && glyphX < 0; ++y)
        for (int x = 0; x < 8 && glyphX < 0; ++x)
            if (readPixel(s, x, y) == textForeground) glyphX = x, glyphY = y;
    ASSERT_GE(glyphX, 0);
    pointAt(glyphX, glyphY);
    press(true);
    EXPECT_EQ(pass(), "255,255,255");
    EXPECT_EQ(readout(), "255,255,255 ");
    press(false);
    pass();
    pointAt(95, 7);  // background of cell 12
    press(true);
    EXPECT_EQ(pass(), "0,0,0");
}

}  // namespace
