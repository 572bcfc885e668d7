// Where the window goes among monitors: the pointer's, else the primary,
// centred and kept on it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "display/placement.h"

namespace {

bool same(PixelRect a, PixelRect b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

TEST(WindowMonitor, ThePointersElseThePrimaryElseTheFirst) {
    const PixelRect left{0, 0, 1024, 768}, right{1024, 0, 2048, 768}, below{0, 768, 800, 1368};
    const std::vector<Monitor> monitors{{left, false}, {right, true}, {below, false}};
    struct Case {
        const char* what;
        std::optional<ScreenPoint> pointer;
        PixelRect expected;
    };
    for (const Case& c :
         {Case{"on the left", ScreenPoint{300, 300}, left}, Case{"on the right", ScreenPoint{1800, 100}, right},
          Case{"below", ScreenPoint{10, 1000}, below}, Case{"left edge of the right one", ScreenPoint{1024, 0}, right},
          Case{"right edge of the left one", ScreenPoint{1023, 767}, left},
          Case{"on none", ScreenPoint{1500, 1000}, right}, Case{"off the screen", ScreenPoint{-5, -5}, right},
          Case{"no pointer", std::nullopt, right}}) {
        std::optional<PixelRect> chosen = windowMonitor(monitors, c.pointer);
        ASSERT_TRUE(chosen) << c.what;
        EXPECT_TRUE(same(*chosen, c.expected)) << c.what;
    }
    // A monitor for the whole output around the two a user split it into:
    // the smaller one under the pointer, and the whole one beside them.
    const PixelRect whole{0, 0, 2048, 900};
    for (const std::vector<Monitor>& order : {std::vector<Monitor>{{whole, false}, {left, false}, {right, true}},
                                              std::vector<Monitor>{{left, false}, {right, true}, {whole, false}}}) {
        std::optional<PixelRect> onLeft = windowMonitor(order, ScreenPoint{10, 10});
        std::optional<PixelRect> below = windowMonitor(order, ScreenPoint{10, 850});
        ASSERT_TRUE(onLeft && below);
        EXPECT_TRUE(same(*onLeft, left));
        EXPECT_TRUE(same(*below, whole));
    }
    // No primary: the first; an empty monitor is none; no monitors: none.
    std::optional<PixelRect> first = windowMonitor({{PixelRect{}, true}, {left, false}, {right, false}}, std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_TRUE(same(*first, left));
    EXPECT_FALSE(windowMonitor({}, ScreenPoint{1, 1}));
    EXPECT_FALSE(windowMonitor({{PixelRect{}, true}}, ScreenPoint{0, 0}));
}

TEST(Overlap, TheCommonPartOrNothing) {
    EXPECT_TRUE(same(overlap({0, 0, 2048, 740}, {1024, 0, 2048, 768}), {1024, 0, 2048, 740}));
    EXPECT_TRUE(same(overlap({0, 0, 100, 100}, {0, 0, 100, 100}), {0, 0, 100, 100}));
    EXPECT_TRUE(overlap({0, 0, 1024, 768}, {1024, 0, 2048, 768}).empty());
    EXPECT_TRUE(overlap({0, 0, 10, 10}, {20, 20, 30, 30}).empty());
}

TEST(CentredIn, CentredAndWhereItDoesNotFitAtTheTopLeft) {
    struct Case {
        PixelRect area;
        int width, height, x, y;
    };
    for (const Case& c : {Case{{0, 0, 1024, 768}, 640, 256, 192, 256}, Case{{1024, 0, 2048, 768}, 640, 256, 1216, 256},
                          Case{{0, 0, 1024, 768}, 1024, 768, 0, 0}, Case{{0, 0, 1024, 768}, 1280, 512, 0, 128},
                          Case{{100, 50, 1125, 818}, 640, 256, 292, 306},  // odd room: half rounded down
                          Case{{-1024, 0, 0, 768}, 640, 256, -832, 256}}) {
        ScreenPoint p = centredIn(c.area, c.width, c.height);
        EXPECT_EQ(p.x, c.x) << c.width << " in " << c.area.x0 << ".." << c.area.x1;
        EXPECT_EQ(p.y, c.y) << c.height << " in " << c.area.y0 << ".." << c.area.y1;
    }
}

}  // namespace
