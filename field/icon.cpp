#include "field/icon.h"

#include <cmath>
#include <cstddef>

#include "field/colour_field.h"

namespace {

// Sub-samples per pixel along each axis: smooth edges and a fair average of
// the field's columns at 16 pixels as at 256.
constexpr int subSamples = 4;

// The icon's bottom edge shows this row of the field rather than the black
// bottom row, so the square stays visible on a dark panel.
constexpr double bottomRowIndex = 40;

struct IconShape {
    double margin;  // transparent border, in pixels
    double radius;  // corner radius of the square, in pixels
};

IconShape shapeFor(int size) { return {size / 16.0, size * 0.18}; }

// Whether the point (px, py), in pixels from the top-left corner, lies
// inside the rounded square.
bool insideShape(double px, double py, int size, IconShape shape) {
    double low = shape.margin, high = size - shape.margin;
    if (px < low || py < low || px > high || py > high) return false;
    // How far the point lies beyond the straight part of the edges: inside
    // a corner's quarter circle, or on a straight edge when both are zero.
    double dx = std::fmax(0.0, std::fmax(low + shape.radius - px, px - (high - shape.radius)));
    double dy = std::fmax(0.0, std::fmax(low + shape.radius - py, py - (high - shape.radius)));
    return dx * dx + dy * dy <= shape.radius * shape.radius;
}

// The field's colour at a point of the icon given as fractions (0 … 1) of
// its width and height.
FieldColour fieldAt(double fx, double fy) {
    int column = static_cast<int>(fx * fieldWidth);
    if (column >= fieldWidth) column = fieldWidth - 1;
    int rowIndex = static_cast<int>(std::lround(255 - fy * (255 - bottomRowIndex)));
    return fieldColour(columnLevels(column), rowIndex);
}

struct Accumulator {
    double red = 0, green = 0, blue = 0;
    int covered = 0;

    void add(FieldColour c) {
        red += (c >> 16) & 0xFF;
        green += (c >> 8) & 0xFF;
        blue += c & 0xFF;
        ++covered;
    }
};

std::uint8_t byteOf(double value) { return static_cast<std::uint8_t>(std::lround(value)); }

// One icon pixel: the average colour of its sub-samples inside the shape,
// and their share as the alpha.
void drawPixel(RgbaImage& image, int x, int y, IconShape shape) {
    Accumulator sum;
    for (int sy = 0; sy < subSamples; ++sy)
        for (int sx = 0; sx < subSamples; ++sx) {
            double px = x + (sx + 0.5) / subSamples;
            double py = y + (sy + 0.5) / subSamples;
            if (!insideShape(px, py, image.width, shape)) continue;
            double inner = image.width - 2 * shape.margin;
            sum.add(fieldAt((px - shape.margin) / inner, (py - shape.margin) / inner));
        }
    std::uint8_t* out = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    if (sum.covered == 0) return;  // fully transparent, already zero
    out[0] = byteOf(sum.red / sum.covered);
    out[1] = byteOf(sum.green / sum.covered);
    out[2] = byteOf(sum.blue / sum.covered);
    out[3] = byteOf(255.0 * sum.covered / (subSamples * subSamples));
}

}  // namespace

RgbaImage drawIcon(int size) {
    RgbaImage image;
    image.width = image.height = size;
    image.pixels.assign(static_cast<std::size_t>(size) * size * 4, 0);
    IconShape shape = shapeFor(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            drawPixel(image, x, y, shape);
    return image;
}
