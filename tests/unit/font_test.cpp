#include "display/font.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr Glyph emptyGlyph{};

bool isEmpty(const Glyph& g) { return g == emptyGlyph; }

bool pixel(const Glyph& g, int x, int y) { return (g[y] >> (7 - x)) & 1; }

TEST(Cp437Font, OnlyNulSpaceAndNoBreakSpaceAreBlank) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool blank = byte == 0x00 || byte == 0x20 || byte == 0xFF;
        EXPECT_EQ(isEmpty(cp437Glyphs[byte]), blank) << "byte " << byte;
    }
}

// Distinct glyphs for distinct characters: a stand-in glyph (an arrow for a
// triangle, a single line for a double one) would show up as a duplicate,
// and reading text back from the screen depends on it.
TEST(Cp437Font, EveryVisibleGlyphIsDistinct) {
    std::set<Glyph> seen;
    for (int byte = 1; byte < 255; ++byte) {
        if (byte == 0x20) continue;
        EXPECT_TRUE(seen.insert(cp437Glyphs[byte]).second) << "byte " << byte << " repeats another glyph";
    }
}

struct ShapeCase {
    unsigned char byte;
    Glyph rows;
};

class Cp437Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Cp437Shapes, MatchesTheExpectedBitmap) { EXPECT_EQ(cp437Glyphs[GetParam().byte], GetParam().rows); }

INSTANTIATE_TEST_SUITE_P(
    Blocks, Cp437Shapes,
    ::testing::Values(ShapeCase{0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full block
                      ShapeCase{0xDC, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},  // lower half
                      ShapeCase{0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // upper half
                      ShapeCase{0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // left half
                      ShapeCase{0xDE, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // right half
                      ShapeCase{0xBA, {0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}},  // ║
                      ShapeCase{0xCD, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}},  // ═
                      ShapeCase{0xCE, {0x36, 0x36, 0xF7, 0x00, 0xF7, 0x36, 0x36, 0x36}}   // ╬
                      ));

// The box drawing characters, with the lines each one sends to the edges
// of its cell (0 none, 1 single, 2 double). Neighbouring cells join up only
// if every edge carries the right number of strokes.
struct BoxCase {
    unsigned char byte;
    int up, down, left, right;
};

// Number of separate runs of ink along one edge of the cell.
int strokesAlong(const Glyph& g, bool horizontalEdge, int fixed) {
    int runs = 0;
    bool inRun = false;
    for (int i = 0; i < 8; ++i) {
        const bool ink = horizontalEdge ? pixel(g, i, fixed) : pixel(g, fixed, i);
        if (ink && !inRun) ++runs;
        inRun = ink;
    }
    return runs;
}

class BoxDrawing : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxDrawing, ReachesEachEdgeWithItsLines) {
    const BoxCase& c = GetParam();
    const Glyph& g = cp437Glyphs[c.byte];
    EXPECT_EQ(strokesAlong(g, true, 0), c.up) << "top edge";
    EXPECT_EQ(strokesAlong(g, true, 7), c.down) << "bottom edge";
    EXPECT_EQ(strokesAlong(g, false, 0), c.left) << "left edge";
    EXPECT_EQ(strokesAlong(g, false, 7), c.right) << "right edge";
}

INSTANTIATE_TEST_SUITE_P(
    AllBoxCharacters, BoxDrawing,
    ::testing::Values(
        BoxCase{0xB3, 1, 1, 0, 0}, BoxCase{0xB4, 1, 1, 1, 0}, BoxCase{0xB5, 1, 1, 2, 0}, BoxCase{0xB6, 2, 2, 1, 0},
        BoxCase{0xB7, 0, 2, 1, 0}, BoxCase{0xB8, 0, 1, 2, 0}, BoxCase{0xB9, 2, 2, 2, 0}, BoxCase{0xBA, 2, 2, 0, 0},
        BoxCase{0xBB, 0, 2, 2, 0}, BoxCase{0xBC, 2, 0, 2, 0}, BoxCase{0xBD, 2, 0, 1, 0}, BoxCase{0xBE, 1, 0, 2, 0},
        BoxCase{0xBF, 0, 1, 1, 0}, BoxCase{0xC0, 1, 0, 0, 1}, BoxCase{0xC1, 1, 0, 1, 1}, BoxCase{0xC2, 0, 1, 1, 1},
        BoxCase{0xC3, 1, 1, 0, 1}, BoxCase{0xC4, 0, 0, 1, 1}, BoxCase{0xC5, 1, 1, 1, 1}, BoxCase{0xC6, 1, 1, 0, 2},
        BoxCase{0xC7, 2, 2, 0, 1}, BoxCase{0xC8, 2, 0, 0, 2}, BoxCase{0xC9, 0, 2, 0, 2}, BoxCase{0xCA, 2, 0, 2, 2},
        BoxCase{0xCB, 0, 2, 2, 2}, BoxCase{0xCC, 2, 2, 0, 2}, BoxCase{0xCD, 0, 0, 2, 2}, BoxCase{0xCE, 2, 2, 2, 2},
        BoxCase{0xCF, 1, 0, 2, 2}, BoxCase{0xD0, 2, 0, 1, 1}, BoxCase{0xD1, 0, 1, 2, 2}, BoxCase{0xD2, 0, 2, 1, 1},
        BoxCase{0xD3, 2, 0, 0, 1}, BoxCase{0xD4, 1, 0, 0, 2}, BoxCase{0xD5, 0, 1, 0, 2}, BoxCase{0xD6, 0, 2, 0, 1},
        BoxCase{0xD7, 2, 2, 1, 1}, BoxCase{0xD8, 1, 1, 2, 2}, BoxCase{0xD9, 1, 0, 1, 0}, BoxCase{0xDA, 0, 1, 0, 1}));

// Glyphs drawn by hand because the source font lacks them or has only a
// stand-in: each must at least differ from the character it was mistaken for.
struct LookalikeCase {
    unsigned char byte;
    unsigned char notLike;
};

class HandDrawn : public ::testing::TestWithParam<LookalikeCase> {};

TEST_P(HandDrawn, DiffersFromTheStandIn) { EXPECT_NE(cp437Glyphs[GetParam().byte], cp437Glyphs[GetParam().notLike]); }

INSTANTIATE_TEST_SUITE_P(TrianglesAndLines, HandDrawn,
                         ::testing::Values(LookalikeCase{0x1E, 0x18},  // ▲ is not ↑
                                           LookalikeCase{0x1F, 0x19},  // ▼ is not ↓
                                           LookalikeCase{0x10, 0x1A},  // ► is not →
                                           LookalikeCase{0x11, 0x1B},  // ◄ is not ←
                                           LookalikeCase{0xBA, 0xB3},  // ║ is not │
                                           LookalikeCase{0xCD, 0xC4},  // ═ is not ─
                                           LookalikeCase{0xF0, 0x3D}   // ≡ is not =
                                           ));

TEST(Cp437Font, LetterAIsDrawnAndDiffersFromB) {
    EXPECT_FALSE(isEmpty(cp437Glyphs['A']));
    EXPECT_NE(cp437Glyphs['A'], cp437Glyphs['B']);
    EXPECT_NE(cp437Glyphs['A'], cp437Glyphs['a']);
}

struct UnicodeCase {
    unsigned char byte;
    char32_t code;
};

class Cp437Unicode : public ::testing::TestWithParam<UnicodeCase> {};

TEST_P(Cp437Unicode, ByteStandsForTheCharacter) { EXPECT_EQ(cp437Unicode[GetParam().byte], GetParam().code); }

INSTANTIATE_TEST_SUITE_P(Landmarks, Cp437Unicode,
                         ::testing::Values(UnicodeCase{0x00, U'\0'}, UnicodeCase{0x01, U'☺'}, UnicodeCase{0x0D, U'♪'},
                                           UnicodeCase{0x1B, U'←'}, UnicodeCase{0x1F, U'▼'}, UnicodeCase{0x20, U' '},
                                           UnicodeCase{0x41, U'A'}, UnicodeCase{0x7E, U'~'}, UnicodeCase{0x7F, U'⌂'},
                                           UnicodeCase{0x80, U'Ç'}, UnicodeCase{0x9E, U'₧'}, UnicodeCase{0xB0, U'░'},
                                           UnicodeCase{0xC9, U'╔'}, UnicodeCase{0xE1, U'ß'}, UnicodeCase{0xEC, U'∞'},
                                           UnicodeCase{0xFE, U'■'}, UnicodeCase{0xFF, U'\u00A0'}));

TEST(Cp437Font, EveryByteStandsForADifferentCharacter) {
    const std::set<char32_t> codes(cp437Unicode.begin(), cp437Unicode.end());
    EXPECT_EQ(codes.size(), 256u);
}

}  // namespace
