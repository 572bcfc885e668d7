// A Windows icon file (.ico) of several sizes of one drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/make-icon/png.h"

// The .ico file's bytes for `images`, square and 1 … 256 pixels each, in the
// order given. The 256-pixel image is stored as a PNG, as Windows requires
// of that size; every smaller one as a 32-bit DIB with its alpha and a mask,
// which every part of Windows that draws icons reads. Empty when an image
// cannot be encoded (the PNG's compression out of memory).
std::vector<std::uint8_t> encodeIco(const std::vector<RgbaImage>& images);
