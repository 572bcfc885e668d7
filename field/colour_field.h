// The colour field the user picks from: hue runs through one cycle across
// the 640 columns (blue, green and red cosines a third of a cycle apart),
// brightness rises from black in the bottom row to full in the top row.
// The arithmetic is fixed to the last rounding, so every pixel is exact.
#pragma once

#include "display/surface.h"

// The three channel levels (0 … 254) of one column, each held as a 32-bit float.
struct ColumnLevels {
    float red, green, blue;
};

ColumnLevels columnLevels(int x);

// The field's colour at row index i (0 = bottom row, 255 = top row).
ColourValue fieldColour(const ColumnLevels& levels, int rowIndex);

// Draws the field pixel by pixel with writePixel, bottom row first.
void drawColourField(DisplaySurface& s);
