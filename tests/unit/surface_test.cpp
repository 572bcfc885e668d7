#include "display/surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "display/font.h"
#include "display/window_system.h"
#include "tests/support/glyphs.h"

namespace {

// A surface on a fake clock: sleeps are recorded, and events scheduled at a
// point in time happen as the clock passes it.
struct SurfaceTest : ::testing::Test {
    DisplaySurface s;
    int now = 0;
    std::vector<int> sleeps;
    std::multimap<int, std::function<void()>> schedule;
    int beeps = 0;

    void SetUp() override {
        DisplayHooks hooks;
        hooks.sleepMs = [this](int ms) {
            sleeps.push_back(ms);
            now += ms;
            for (auto it = schedule.begin(); it != schedule.end() && it->first <= now;) {
                it->second();
                it = schedule.erase(it);
            }
        };
        hooks.beep = [this] { ++beeps; };
        setHooks(s, hooks);
        resetSurface(s);
    }

    // The cell's 64 pixels as 8 bytes, bit 7 leftmost, set = foreground;
    // fails the test when a pixel is neither text colour.
    Glyph cellAt(int row, int column) {
        std::optional<Glyph> g = readTextCell(s, row, column);
        EXPECT_TRUE(g) << "a pixel of cell " << row << "," << column << " is neither text colour";
        return g.value_or(Glyph{});
    }
    bool cellShows(int row, int column, unsigned char code) { return cellAt(row, column) == cp437Glyphs[code]; }
};

TEST_F(SurfaceTest, OpensBlackWithCursorHome) {
    for (int y = 0; y < surfaceHeight; ++y)
        for (int x = 0; x < surfaceWidth; ++x)
            ASSERT_EQ(readPixel(s, x, y), blackPixel);
    writeText(s, "A", LineEnd::no);
    EXPECT_TRUE(cellShows(1, 1, 'A'));
}

TEST_F(SurfaceTest, PixelsKeepAll32BitsAndIgnoreOutside) {
    writePixel(s, 639, 255, 0x12345678);
    writePixel(s, 0, 0, 0x00FFFFFF);
    EXPECT_EQ(readPixel(s, 639, 255), 0x12345678u);
    EXPECT_EQ(readPixel(s, 0, 0), 0x00FFFFFFu);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {640, 0}, {0, -1}, {0, 256}}) {
        writePixel(s, x, y, 0x11111111);
        EXPECT_EQ(readPixel(s, x, y), outsidePixel);
    }
    EXPECT_EQ(readPixel(s, 639, 0), blackPixel);  // x = 640 did not wrap to the next row
    EXPECT_EQ(readPixel(s, 0, 1), blackPixel);
}

TEST_F(SurfaceTest, GlyphPaintsAllSixtyFourPixels) {
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 8; ++y)
            writePixel(s, x, y, 0xFF123456);
    writeText(s, "\xDB ", LineEnd::no);  // full block, then space
    EXPECT_EQ(cellAt(1, 1), cp437Glyphs[0xDB]);
    EXPECT_EQ(cellAt(1, 2), Glyph{});
    EXPECT_EQ(readPixel(s, 16, 0), blackPixel);
}

struct ControlCase {
    const char* name;
    std::string text;
    int row, column;  // where the next glyph lands
};

TEST_F(SurfaceTest, ControlBytesMoveTheCursor) {
    const ControlCase cases[] = {
        {"carriage return", "abc\r", 1, 1},
        {"line feed", "abc\n", 2, 1},
        {"tab from column 1", "\t", 1, 9},
        {"tab just before a stop", "abcdefg\t", 1, 9},
        {"tab on a stop writes eight", "abcdefgh\t", 1, 17},
        {"backspace", "ab\b", 1, 2},
        {"backspace at column 1", "\b", 1, 1},
        {"backspace does not go up", "\n\b", 2, 1},
        {"bell does not move", "ab\a", 1, 3},
        {"wrap after column 80", std::string(80, 'x'), 2, 1},
        {"tab at column 80 wraps", std::string(79, 'x') + "\t", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetSurface(s);
        writeText(s, c.text, LineEnd::no);
        writeText(s, "Z", LineEnd::no);
        EXPECT_TRUE(cellShows(c.row, c.column, 'Z'));
    }
}

TEST_F(SurfaceTest, TabWritesBlanksOverTheCells) {
    for (int x = 0; x < 64; ++x)
        writePixel(s, x, 3, 0xFF00FF00);
    writeText(s, "ab\tc", LineEnd::no);
    for (int column = 3; column <= 8; ++column)
        EXPECT_EQ(cellAt(1, column), Glyph{});
    EXPECT_TRUE(cellShows(1, 9, 'c'));
}

TEST_F(SurfaceTest, LineEndAppendsCarriageReturnAndLineFeed) {
    writeText(s, "one", LineEnd::yes);
    writeText(s, "two", LineEnd::yes);
    EXPECT_TRUE(cellShows(1, 1, 'o'));
    EXPECT_TRUE(cellShows(2, 1, 't'));
    writeText(s, "x", LineEnd::no);
    EXPECT_TRUE(cellShows(3, 1, 'x'));
}

TEST_F(SurfaceTest, BellBeepsAndDrawsNothing) {
    writeText(s, "\a\a", LineEnd::no);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(cellAt(1, 1), Glyph{});
}

TEST_F(SurfaceTest, CursorIsIgnoredOutsideTheTextArea) {
    setTextCursor(s, 5, 7);
    setTextCursor(s, 33, 1);
    setTextCursor(s, 1, 81);
    setTextCursor(s, 0, 1);
    writeText(s, "Q", LineEnd::no);
    EXPECT_TRUE(cellShows(5, 7, 'Q'));
    setTextCursor(s, 32, 80);
    writeText(s, "R", LineEnd::no);
    EXPECT_TRUE(cellShows(31, 80, 'R'));  // wrapping off the last row scrolled it up
}

TEST_F(SurfaceTest, OutputBelowTheLastRowScrollsByWholeRows) {
    writePixel(s, 5, 12, 0xFFABCDEF);  // row 2 of text
    setTextCursor(s, 32, 1);
    writeText(s, "last", LineEnd::yes);
    writeText(s, "new", LineEnd::no);
    EXPECT_EQ(readPixel(s, 5, 4), 0xFFABCDEFu);  // moved up one text row
    EXPECT_TRUE(cellShows(31, 1, 'l'));
    EXPECT_TRUE(cellShows(32, 1, 'n'));
    EXPECT_EQ(cellAt(32, 4), Glyph{});  // the freed row is background
}

// ---- key queue ----------------------------------------------------------

TEST_F(SurfaceTest, KeysComeOutInOrderOneAndTwoBytes) {
    queueKey(s, "a");
    queueKey(s, "\xFF;");
    queueKey(s, "\r");
    EXPECT_EQ(takeKey(s), "a");
    EXPECT_EQ(takeKey(s), "\xFF;");
    EXPECT_EQ(takeKey(s), "\r");
    EXPECT_EQ(takeKey(s), "");
}

TEST_F(SurfaceTest, SixteenthKeyDropsTheOldest) {
    for (int i = 0; i < 20; ++i)
        queueKey(s, std::string(1, static_cast<char>('a' + i)));
    for (int i = 5; i < 20; ++i)
        EXPECT_EQ(takeKey(s), std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(takeKey(s), "");
}

// Each entry queued, the close entry too, is announced once; an entry
// dropped for room is still one queued. Nothing else announces anything.
TEST_F(SurfaceTest, EveryQueuedEntryCallsTheKeyCallback) {
    int calls = 0;
    setKeyQueuedCallback(s, [&calls] { ++calls; });
    queueKey(s, "a");
    queueKey(s, "\xFF;");
    queueKey(s, "");  // not an entry
    EXPECT_EQ(calls, 2);
    for (int i = 0; i < 20; ++i)
        queueKey(s, "b");
    EXPECT_EQ(calls, 22);
    queueCloseEntry(s);
    EXPECT_EQ(calls, 23);
    (void)takeKey(s);
    resetSurface(s);  // as opening the display does: the callback stays
    queueKey(s, "c");
    EXPECT_EQ(calls, 24);
}

// An ending request made before the display opens (a signal during start-up)
// survives the reset that opening does, and ends the next pause at once.
TEST_F(SurfaceTest, TheCloseEntryOutlivesAReset) {
    queueKey(s, "a");
    queueCloseEntry(s);
    resetSurface(s);
    pause(s, 10000);
    EXPECT_TRUE(sleeps.empty()) << "the pause did not see the close entry";
    EXPECT_EQ(takeKey(s), "\xFFk");
    EXPECT_EQ(takeKey(s), "");  // the ordinary key did not survive
}

// ---- pause ---------------------------------------------------------------

// How long a pause lasts with no key, or with a key arriving at a given
// moment: a long pause looks for keys at its start and every 50 ms while
// more than 50 ms remain; shorter pauses never look.
TEST_F(SurfaceTest, PauseLengthsAndWhereTheyLookForKeys) {
    struct Case {
        int ms, keyAt, endsAt;
    };
    const Case cases[] = {
        {100, -1, 100},      {100, 1, 100},    // looks only at its start
        {120, 1, 50},        {120, 51, 120},   // looks at 0 and 50
        {151, 51, 100},      {151, 101, 151},  // looks at 0, 50 and 100
        {10000, 9899, 9900}, {10000, 9901, 10000}, {99, 1, 99}, {1, -1, 1}, {0, -1, 0}, {-5, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ms << " ms, key at " << c.keyAt);
        resetSurface(s);
        now = 0;
        if (c.keyAt >= 0) schedule.emplace(c.keyAt, [this] { queueKey(s, "x"); });
        pause(s, c.ms);
        EXPECT_EQ(now, c.endsAt);
        schedule.clear();
    }
}

TEST_F(SurfaceTest, KeyEndsALongPauseAtTheNextCheckAndStaysQueued) {
    schedule.emplace(1730, [this] { queueKey(s, "x"); });
    pause(s, 10000);
    EXPECT_EQ(now, 1750);
    EXPECT_EQ(takeKey(s), "x");
}

TEST_F(SurfaceTest, KeyWaitingBeforeAPauseEndsItAtOnce) {
    queueKey(s, "\xFFk");
    pause(s, 10000);
    EXPECT_EQ(now, 0);
    EXPECT_EQ(takeKey(s), "\xFFk");
}

TEST_F(SurfaceTest, HundredMillisecondPauseChecksOnlyAtItsStart) {
    schedule.emplace(10, [this] { queueKey(s, "x"); });
    pause(s, 100);
    EXPECT_EQ(now, 100);
    // The arrival flag is still set, so the next long pause ends at once.
    pause(s, 10000);
    EXPECT_EQ(now, 100);
}

TEST_F(SurfaceTest, TakingAKeyClearsTheArrivalFlag) {
    queueKey(s, "a");
    queueKey(s, "b");
    EXPECT_EQ(takeKey(s), "a");
    pause(s, 200);
    EXPECT_EQ(now, 200);  // "b" is waiting, but its arrival was already noticed
}

TEST_F(SurfaceTest, MouseActivityNeverEndsAPause) {
    activationChanged(s, true);
    schedule.emplace(50, [this] {
        pointerMoved(s, 10, 10);
        buttonChanged(s, leftButton, true);
    });
    pause(s, 1000);
    EXPECT_EQ(now, 1000);
}

// ---- mouse -----------------------------------------------------------------

struct MouseTest : SurfaceTest {
    void SetUp() override {
        SurfaceTest::SetUp();
        activationChanged(s, true);
        pointerMoved(s, 100, 50);
    }
    int buttons() { return pollMouse(s).buttons; }
};

TEST_F(MouseTest, ReportsPositionAndHeldButtons) {
    buttonChanged(s, leftButton, true);
    buttonChanged(s, middleButton, true);
    MouseReading m = pollMouse(s);
    EXPECT_EQ(m.x, 100);
    EXPECT_EQ(m.y, 50);
    EXPECT_EQ(m.buttons, leftButton | middleButton);
    buttonChanged(s, middleButton, false);
    EXPECT_EQ(buttons(), leftButton);
}

TEST_F(MouseTest, QuickClickBetweenPollsIsSeenOnce) {
    for (int bit : {leftButton, rightButton, extraButton2}) {
        SCOPED_TRACE(bit);
        buttonChanged(s, bit, true);
        buttonChanged(s, bit, false);
        EXPECT_EQ(buttons(), bit);
        EXPECT_EQ(buttons(), 0);
    }
}

TEST_F(MouseTest, DoubleClickWithinOneIntervalIsOnePress) {
    for (int i = 0; i < 2; ++i) {
        buttonChanged(s, leftButton, true);
        buttonChanged(s, leftButton, false);
    }
    EXPECT_EQ(buttons(), leftButton);
    EXPECT_EQ(buttons(), 0);
}

TEST_F(MouseTest, InactiveOrOutsideGivesMinusOneEverywhere) {
    pointerMoved(s, 640, 10);  // a drag leaving the window on the right
    MouseReading m = pollMouse(s);
    EXPECT_EQ(m.x, -1);
    EXPECT_EQ(m.y, -1);
    EXPECT_EQ(m.buttons, -1);
    pointerMoved(s, 3, 4);
    EXPECT_EQ(buttons(), 0);
    pointerLeft(s);
    EXPECT_EQ(buttons(), -1);
    pointerMoved(s, 3, 4);
    activationChanged(s, false);
    EXPECT_EQ(buttons(), -1);
}

TEST_F(MouseTest, PressWhileInactiveIsNotRemembered) {
    activationChanged(s, false);
    buttonChanged(s, leftButton, true);
    buttonChanged(s, leftButton, false);
    EXPECT_EQ(buttons(), -1);
    activationChanged(s, true);
    EXPECT_EQ(buttons(), 0);
}

TEST_F(MouseTest, ActivationChangeClearsTheMask) {
    buttonChanged(s, leftButton, true);
    buttonChanged(s, rightButton, true);
    activationChanged(s, true);
    EXPECT_EQ(buttons(), 0);
}

// ---- presenting ----------------------------------------------------------

TEST_F(SurfaceTest, ChangesAreCopiedOnceAndAnnouncedOncePerBatch) {
    int announced = 0;
    setHooks(s, {.pixelsChanged = [&] { ++announced; }});
    std::vector<std::uint32_t> target(surfaceWidth * surfaceHeight, 0);
    copyChanged(s, target.data(), surfaceWidth, false);  // the opening's full image
    announced = 0;

    writePixel(s, 10, 20, 0xFF0000FF);
    writePixel(s, 30, 5, 0xFF00FF00);
    EXPECT_EQ(announced, 1);
    PixelRect r = copyChanged(s, target.data(), surfaceWidth, false);
    EXPECT_EQ(r.x0, 10);
    EXPECT_EQ(r.y0, 5);
    EXPECT_EQ(r.x1, 31);
    EXPECT_EQ(r.y1, 21);
    EXPECT_EQ(target[20 * surfaceWidth + 10], 0xFF0000FFu);
    EXPECT_EQ(target[5 * surfaceWidth + 30], 0xFF00FF00u);
    EXPECT_TRUE(copyChanged(s, target.data(), surfaceWidth, false).empty());

    writePixel(s, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(copyChanged(s, target.data(), surfaceWidth, true).x1, surfaceWidth);
}

}  // namespace
