// Reading text back from a surface the way a user reads the window: cell by
// cell, each 8 × 8 cell compared with the font.
#pragma once

#include <optional>
#include <string>

#include "display/font.h"
#include "display/surface.h"

// The cell at text row `row`, column `column` (from 1) as a glyph: bit 7 is
// the leftmost pixel, set where the pixel is the text foreground. nullopt when
// a pixel is neither text colour (the cell holds no text).
std::optional<Glyph> readTextCell(const DisplaySurface& s, int row, int column);

// The printable ASCII character whose glyph the cell shows; '?' for none.
char shownCharacter(const DisplaySurface& s, int row, int column);

// The characters `count` cells show from `column` on in text row `row`.
std::string shownText(const DisplaySurface& s, int row, int column, int count);
