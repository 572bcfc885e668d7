#include "field/colour_field.h"

#include <cmath>
#include <cstdint>

namespace {

// Deliberately 3.1416 and not pi: the field's colours are defined with it.
constexpr double angleScale = 3.1416;
constexpr double columnDivisor = 320;
constexpr double amplitude = 127;
constexpr double brightnessDivisor = 256;
constexpr int greenPhase = 213;
constexpr int redPhase = 426;

// Each step rounds in double precision; only the final sum is narrowed.
float channelLevel(int n) {
    double angle = static_cast<double>(n) * angleScale;
    angle /= columnDivisor;
    double level = std::cos(angle) * amplitude;
    level += amplitude;
    return static_cast<float>(level);
}

// i × level ÷ 256 is exact in double; rint rounds half to even under the
// default rounding mode, which the program never changes.
std::uint32_t component(float level, int rowIndex) {
    return static_cast<std::uint32_t>(std::rint(rowIndex * static_cast<double>(level) / brightnessDivisor));
}

}  // namespace

ColumnLevels columnLevels(int x) {
    return {channelLevel(x + redPhase), channelLevel(x + greenPhase), channelLevel(x)};
}

ColourValue fieldColour(const ColumnLevels& levels, int rowIndex) {
    return 0xFF000000u | component(levels.red, rowIndex) << 16 | component(levels.green, rowIndex) << 8 |
           component(levels.blue, rowIndex);
}

std::array<ColourValue, surfaceWidth * surfaceHeight> computeColourField() {
    std::array<ColourValue, surfaceWidth * surfaceHeight> field{};
    for (int x = 0; x < surfaceWidth; ++x) {
        ColumnLevels levels = columnLevels(x);
        for (int i = 0; i < surfaceHeight; ++i)
            field[(surfaceHeight - 1 - i) * surfaceWidth + x] = fieldColour(levels, i);
    }
    return field;
}

void drawColourField(DisplaySurface& s) {
    std::array<ColumnLevels, surfaceWidth> levels;
    for (int x = 0; x < surfaceWidth; ++x) levels[x] = columnLevels(x);
    for (int i = 0; i < surfaceHeight; ++i)
        for (int x = 0; x < surfaceWidth; ++x)
            writePixel(s, x, surfaceHeight - 1 - i, fieldColour(levels[x], i));
}
