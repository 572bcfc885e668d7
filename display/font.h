// Code page 437: its 8 × 8 glyphs and its mapping to Unicode.
#pragma once

#include <array>
#include <cstdint>

// One row per byte, top row first; bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;
extern const std::array<Glyph, 256> cp437Glyphs;

// The Unicode character each code page 437 byte stands for (0 → U+0000,
// 1 → U+263A ☺, …, 0xFF → U+00A0).
extern const std::array<char32_t, 256> cp437Unicode;
