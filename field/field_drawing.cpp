#include "field/field_drawing.h"

#include "field/colour_field.h"

static_assert(fieldWidth == surfaceWidth && fieldHeight == surfaceHeight, "the field fills the surface");

// Each row is computed first and then written pixel by pixel.
void drawColourField(DisplaySurface& s) {
    const FieldColumns columns = fieldColumns();
    FieldRow row;
    for (int i = 0; i < fieldHeight; ++i) {
        fieldRow(columns, i, row);
        // Holding the surface for the row makes each writePixel's own
        // acquisition a nested one, which only counts; the display thread
        // still gets the lock between rows.
        SurfaceHold rowHold(s);
        for (int x = 0; x < fieldWidth; ++x)
            writePixel(s, x, surfaceHeight - 1 - i, row[x]);
    }
}
