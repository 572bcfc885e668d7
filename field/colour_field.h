// The colour field the user picks from: hue runs through one cycle across
// the 640 columns (blue, green and red cosines a third of a cycle apart),
// brightness rises from black in the bottom row to full in the top row.
// The arithmetic is fixed to the last rounding, so every pixel is exact.
//
// Arithmetic alone, nothing of the display: the icon tool draws from it on
// the building machine. Drawing it onto a surface is field/field_drawing.h.
#pragma once

#include <array>
#include <cstdint>

constexpr int fieldWidth = 640;   // columns, as wide as the surface
constexpr int fieldHeight = 256;  // row indices 0 (bottom) … 255 (top)

// A colour as the surface stores it: 0xFFRRGGBB.
using FieldColour = std::uint32_t;

// The three channel levels (0 … 254) of one column, each held as a 32-bit float.
struct ColumnLevels {
    float red, green, blue;
};

ColumnLevels columnLevels(int x);

// The field's colour at row index i (0 = bottom row, 255 = top row).
FieldColour fieldColour(const ColumnLevels& levels, int rowIndex);

// ---- a whole row at a time, for drawing -------------------------------------

// A column's three levels divided by 256 and widened to double. Both steps
// are exact (scaling a float by a power of two), so i × scaled is bit for bit
// i × level ÷ 256, one multiplication cheaper per channel.
struct ScaledLevels {
    double red, green, blue;
};
using FieldColumns = std::array<ScaledLevels, fieldWidth>;
using FieldRow = std::array<FieldColour, fieldWidth>;

// Every column's levels, scaled: worked out once per drawing.
FieldColumns fieldColumns();

// The colours of row index i, left to right: those of fieldColour, bit for
// bit (the unit tests hold both to that), computed a row at a time.
void fieldRow(const FieldColumns& columns, int rowIndex, FieldRow& row);
