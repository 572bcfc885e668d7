#include "tests/support/field_reference.h"

#include "field/colour_field.h"

std::array<ColourValue, surfaceWidth * surfaceHeight> computeColourField() {
    std::array<ColourValue, surfaceWidth * surfaceHeight> field{};
    for (int x = 0; x < surfaceWidth; ++x) {
        ColumnLevels levels = columnLevels(x);
        for (int i = 0; i < surfaceHeight; ++i)
            field[(surfaceHeight - 1 - i) * surfaceWidth + x] = fieldColour(levels, i);
    }
    return field;
}
