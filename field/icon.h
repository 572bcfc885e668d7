// huelink's icon, drawn from the program's own colour field: the whole hue
// cycle across, brightness falling towards the bottom, in a square with
// rounded corners on a transparent ground. The window shows it, and the icon
// files of the desktop are made from it.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; top row first
};

// The icon, `size` pixels square (size ≥ 1).
RgbaImage drawIcon(int size);
