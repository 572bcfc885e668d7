// A small picture of red, green, blue and alpha bytes, as a window takes its
// icon: the program draws one (field/icon.h) and hands it to the display.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // red, green, blue, alpha; top row first
};
