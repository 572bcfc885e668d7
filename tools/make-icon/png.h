// A minimal PNG writer: 8-bit RGBA, each row filtered against the one above,
// the image data deflated by zlib (which also gives the chunks' CRC-32).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/rgba_image.h"

// The PNG file's bytes for `image`; empty when zlib cannot compress it
// (out of memory).
std::vector<std::uint8_t> encodePng(const RgbaImage& image);

// Writes `image` as a PNG file; false (and errno set) when it cannot.
bool writePng(const std::string& path, const RgbaImage& image);
