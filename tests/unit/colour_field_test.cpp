#include "field/colour_field.h"
#include "field/field_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/window_system.h"
#include "tests/support/field_reference.h"

namespace {

struct FieldCase {
    int x, y;
    ColourValue expected;
    const char* why;
};

const FieldCase fieldCases[] = {
    {0, 0, 0xFF3F40FD, "top-left corner, brightest blue"},
    {213, 0, 0xFFFD3F40, "red at its maximum"},
    {426, 0, 0xFF41FD3F, "green at its maximum"},
    {320, 0, 0xFFBEBD00, "blue level near zero"},
    {639, 0, 0xFF3D41FD, "top-right corner"},
    {0, 128, 0xFF1F207E, "half brightness"},
    {0, 63, 0xFF2F30BE, "blue 190.5 rounds to even"},
    {427, 63, 0xFF30BE30, "green 190.5 rounds to even"},
    {0, 191, 0xFF101040, "blue 63.5 rounds to even"},
    {406, 61, 0xFF42BE20, "red 66.49997 stays 66 (float arithmetic gives 67)"},
    {619, 61, 0xFF2042BE, "green 66.49997 stays 66"},
};

TEST(ColourField, DrawnSurfaceHoldsTheKnownColours) {
    DisplaySurface s;
    resetSurface(s);
    drawColourField(s);
    for (const auto& c : fieldCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(readPixel(s, c.x, c.y), c.expected);
    }
    for (int x = 0; x < surfaceWidth; ++x)
        ASSERT_EQ(readPixel(s, x, 255), blackPixel) << x;
}

// The same field computed independently: 64-bit-significand arithmetic
// throughout and a pixel-by-pixel loop, narrowed to float only for the level.
ColourValue independentColour(int x, int y) {
    int i = 255 - y;
    ColourValue value = 0xFF000000;
    const int phases[3] = {426, 213, 0};  // red, green, blue
    for (int c = 0; c < 3; ++c) {
        long double angle = static_cast<long double>(x + phases[c]) * 3.1416L / 320.0L;
        float level = static_cast<float>(cosl(angle) * 127.0L + 127.0L);
        long double scaled = i * static_cast<long double>(level) / 256.0L;
        auto component = static_cast<ColourValue>(std::nearbyint(scaled));
        value |= component << (16 - 8 * c);
    }
    return value;
}

TEST(ColourField, EveryPixelMatchesAnIndependentComputation) {
    DisplaySurface s;
    resetSurface(s);
    drawColourField(s);
    auto computed = computeColourField();
    int mismatches = 0;
    for (int y = 0; y < surfaceHeight; ++y)
        for (int x = 0; x < surfaceWidth; ++x) {
            ColourValue expected = independentColour(x, y);
            if (readPixel(s, x, y) != expected || computed[y * surfaceWidth + x] != expected) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(ColourField, ComponentsStayBelow254AndTextFitsTenCharacters) {
    for (ColourValue v : computeColourField()) {
        int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        ASSERT_LE(std::max({r, g, b}), 253);
        ASSERT_FALSE(r >= 100 && g >= 100 && b >= 100);
    }
}

TEST(ColourField, IsDrawnBottomRowFirst) {
    DisplaySurface s;
    resetSurface(s);
    std::vector<std::uint32_t> sink(surfaceWidth * surfaceHeight);
    copyChanged(s, sink.data(), surfaceWidth, false);
    int firstRowDrawn = -1;
    // Announced with the first pixel drawn; the copy holds just that one.
    setHooks(s, {.pixelsChanged = [&] {
                 if (firstRowDrawn < 0) firstRowDrawn = copyChanged(s, sink.data(), surfaceWidth, false).y0;
             }});
    drawColourField(s);
    EXPECT_EQ(firstRowDrawn, 255);
}

}  // namespace
