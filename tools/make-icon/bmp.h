// The installer's wizard picture: the colour field itself, drawn to the size
// the installer's pages show it at, as a Windows bitmap (.bmp).
#pragma once

#include <cstdint>
#include <vector>

#include "display/rgba_image.h"

// The field squeezed into `width` x `height` pixels (both ≥ 1): the hue
// once across, the brightness falling from full at the top towards the
// bottom, where it stops at the level the icon's bottom edge shows, so the
// picture never ends in black. Opaque.
RgbaImage drawFieldPicture(int width, int height);

// The .bmp file's bytes for `image`: 24 bits a pixel, bottom row first, each
// row padded to whole 32-bit words, as every reader of bitmaps takes them
// (the alpha is dropped).
std::vector<std::uint8_t> encodeBmp(const RgbaImage& image);
