// The whole-number scale: which k a screen gets, how the pointer maps back to
// image pixels, and that the scaled image is the image in exact blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/scale.h"
#include "display/surface.h"

namespace {

TEST(ScaleForDpi, HalfWayPointsRoundUp) {
    struct Case {
        int dpi, scale;
    };
    // 100 %, 125 %, 150 %, 175 %, 200 %, 250 %, 300 %, and the edges.
    for (const Case& c : {Case{96, 1}, Case{120, 1}, Case{143, 1}, Case{144, 2}, Case{168, 2}, Case{192, 2},
                          Case{239, 2}, Case{240, 3}, Case{288, 3}, Case{335, 3}, Case{336, 4}}) {
        EXPECT_EQ(scaleForDpi(c.dpi), c.scale) << c.dpi << " DPI";
    }
}

TEST(ScaleForDpi, NeverBelowOneNorAboveTheLargest) {
    for (int dpi : {0, -96, 1, 47, 72})
        EXPECT_EQ(scaleForDpi(dpi), 1) << dpi << " DPI";
    EXPECT_EQ(scaleForDpi(96 * maxScale), maxScale);
    EXPECT_EQ(scaleForDpi(96 * 100), maxScale);
}

TEST(FittingScale, TheLargestThatFitsTheWorkAreaFrameAndAll) {
    struct Case {
        const char* what;
        int wanted, areaWidth, areaHeight, frameWidth, frameHeight, scale;
    };
    for (const Case& c : {
             Case{"2 on 1920 x 1040", 2, 1920, 1040, 16, 39, 2},
             Case{"2 on 1024 x 768: 1280 px would not fit", 2, 1024, 768, 16, 39, 1},
             Case{"3 on 1600 x 900", 3, 1600, 900, 2, 21, 2},
             Case{"exactly as wide as the area", 2, 1280 + 16, 900, 16, 39, 2},
             Case{"one pixel too wide", 2, 1280 + 15, 900, 16, 39, 1},
             Case{"too tall (a wide, short area)", 3, 4000, 700, 0, 30, 2},
             Case{"nothing fits: still 1", 2, 320, 200, 16, 39, 1},
             Case{"no area known (0 x 0): 1", 4, 0, 0, 0, 0, 1},
             Case{"1 stays 1", 1, 5000, 5000, 0, 0, 1},
             Case{"8 on an 8K screen", 8, 7680, 4320, 16, 39, 8},
             Case{"beyond the largest, held to it", 20, 100000, 100000, 0, 0, maxScale},
             Case{"0 or less counts as 1", 0, 1920, 1080, 0, 0, 1},
         }) {
        EXPECT_EQ(fittingScale(c.wanted, c.areaWidth, c.areaHeight, c.frameWidth, c.frameHeight), c.scale) << c.what;
    }
}

TEST(WindowToImage, EveryPixelOfABlockGivesItsImagePixel) {
    struct Case {
        int window, scale, image;
    };
    for (const Case& c : {// scale 1: unchanged, outside stays outside
                          Case{0, 1, 0}, Case{639, 1, 639}, Case{640, 1, 640}, Case{-1, 1, -1},
                          // scale 2: both pixels of a block, either edge
                          Case{0, 2, 0}, Case{1, 2, 0}, Case{2, 2, 1}, Case{3, 2, 1}, Case{1279, 2, 639},
                          Case{1280, 2, 640}, Case{511, 2, 255}, Case{512, 2, 256},
                          // left of or above the window: negative, never row or column 0
                          Case{-1, 2, -1}, Case{-2, 2, -1}, Case{-3, 2, -2},
                          // scale 3
                          Case{2, 3, 0}, Case{3, 3, 1}, Case{1919, 3, 639}, Case{1920, 3, 640}, Case{-1, 3, -1},
                          Case{-3, 3, -1}, Case{-4, 3, -2}}) {
        EXPECT_EQ(windowToImage(c.window, c.scale), c.image) << c.window << " at scale " << c.scale;
    }
}

// A small image whose every pixel differs, scaled into a target filled with
// a marker: inside the scaled rectangle each block must be its pixel,
// outside it nothing may change.
TEST(ScaleRect, EachPixelBecomesAnExactBlockAndNothingElseIsWritten) {
    constexpr int width = 7, height = 5;
    constexpr std::uint32_t marker = 0xDEADBEEF;
    std::vector<std::uint32_t> image(width * height);
    for (int i = 0; i < width * height; ++i)
        image[i] = 0xFF000000u + std::uint32_t(i) * 0x010203u;
    for (int scale : {1, 2, 3}) {
        const int pitch = width * scale + 3;  // rows with room to spare, as a window's may have
        std::vector<std::uint32_t> target(std::size_t(pitch) * height * scale, marker);
        const PixelRect r{2, 1, 6, 4};
        scaleRect(image.data(), width, r, scale, target.data(), pitch);
        const PixelRect s = scaledRect(r, scale);
        EXPECT_EQ(s.x0, 2 * scale);
        EXPECT_EQ(s.y1, 4 * scale);
        for (int y = 0; y < height * scale; ++y) {
            for (int x = 0; x < pitch; ++x) {
                bool inside = x >= s.x0 && x < s.x1 && y >= s.y0 && y < s.y1;
                std::uint32_t expected = inside ? image[(y / scale) * width + x / scale] : marker;
                ASSERT_EQ(target[std::size_t(y) * pitch + x], expected) << "(" << x << ", " << y << ") at " << scale;
            }
        }
    }
}

TEST(ScaleRect, AnEmptyRectangleWritesNothing) {
    std::vector<std::uint32_t> image(4, 1), target(16, 7);
    scaleRect(image.data(), 2, PixelRect{1, 1, 1, 2}, 2, target.data(), 4);
    EXPECT_EQ(target, std::vector<std::uint32_t>(16, 7));
}

}  // namespace
