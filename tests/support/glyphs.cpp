#include "tests/support/glyphs.h"

std::optional<Glyph> readTextCell(const DisplaySurface& s, int row, int column) {
    Glyph g{};
    for (int dy = 0; dy < cellSize; ++dy)
        for (int dx = 0; dx < cellSize; ++dx) {
            ColourValue v = readPixel(s, (column - 1) * cellSize + dx, (row - 1) * cellSize + dy);
            if (v == textForeground)
                g[dy] |= 0x80 >> dx;
            else if (v != textBackground)
                return std::nullopt;
        }
    return g;
}

char shownCharacter(const DisplaySurface& s, int row, int column) {
    std::optional<Glyph> g = readTextCell(s, row, column);
    if (!g) return '?';
    for (int c = ' '; c < 0x7F; ++c)
        if (cp437Glyphs[c] == *g) return static_cast<char>(c);
    return '?';
}

std::string shownText(const DisplaySurface& s, int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += shownCharacter(s, row, column + i);
    return text;
}
