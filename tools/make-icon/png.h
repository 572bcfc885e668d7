// A minimal PNG writer: 8-bit RGBA, no filtering, the image data in stored
// (uncompressed) deflate blocks. Needs nothing beyond CRC-32 and Adler-32,
// so the icon tool depends on no image library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/rgba_image.h"

// The PNG file's bytes for `image`.
std::vector<std::uint8_t> encodePng(const RgbaImage& image);

// Writes `image` as a PNG file; false (and errno set) when it cannot.
bool writePng(const std::string& path, const RgbaImage& image);
