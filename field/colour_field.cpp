#include "field/colour_field.h"

#include <cfloat>
#include <cmath>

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

ColumnLevels columnLevels(int x) { return {channelLevel(x + redPhase), channelLevel(x + greenPhase), channelLevel(x)}; }

FieldColour fieldColour(const ColumnLevels& levels, int rowIndex) {
    return 0xFF000000u | component(levels.red, rowIndex) << 16 | component(levels.green, rowIndex) << 8 |
           component(levels.blue, rowIndex);
}

namespace {

// Round to nearest, ties to even, for 0 ≤ v < 2^52: v + 2^52 has no
// fraction bits left, so that addition rounds exactly as rint would, under
// the default rounding mode the program never changes. Branch-free, unlike
// the general rint, so a whole row computes in vector registers.
// (Evaluated in wider precision, as on x87, the sum would keep its fraction.)
static_assert(FLT_EVAL_METHOD == 0, "roundHalfEven needs double arithmetic done in double");
double roundHalfEven(double v) {
    constexpr double shift = 0x1p52;
    return (v + shift) - shift;
}

// Through int, which converts in one vector instruction; a component is
// 0 … 253, so nothing is lost on the way.
std::uint32_t scaledComponent(double scaled, double rowIndex) {
    return static_cast<std::uint32_t>(static_cast<int>(roundHalfEven(rowIndex * scaled)));
}

}  // namespace

FieldColumns fieldColumns() {
    // The levels go through memory as floats before they are scaled: GCC 12
    // at -O3, given columnLevels and the scaling in one expression, dropped
    // the narrowing to float and changed two pixels of the field.
    std::array<ColumnLevels, fieldWidth> levels;
    for (int x = 0; x < fieldWidth; ++x)
        levels[x] = columnLevels(x);
    FieldColumns columns;
    for (int x = 0; x < fieldWidth; ++x) {
        const ColumnLevels& l = levels[x];
        columns[x] = {l.red / brightnessDivisor, l.green / brightnessDivisor, l.blue / brightnessDivisor};
    }
    return columns;
}

void fieldRow(const FieldColumns& columns, int rowIndex, FieldRow& row) {
    double i = rowIndex;
    for (int x = 0; x < fieldWidth; ++x) {
        const ScaledLevels& c = columns[x];
        row[x] = 0xFF000000u | scaledComponent(c.red, i) << 16 | scaledComponent(c.green, i) << 8 |
                 scaledComponent(c.blue, i);
    }
}
