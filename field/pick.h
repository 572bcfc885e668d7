// The pick step: on a new press of the left button alone, read the colour
// under the pointer and show it as "R,G,B" in the top-left 12 text cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/surface.h"

constexpr int readoutWidth = 12;  // cells the readout always fills

// Red, green and blue of `value` in decimal, joined by ","; alpha ignored.
std::string colourText(ColourValue value);

// Polls the mouse, remembers its mask in `previousButtons`, and when a pick
// is due shows the readout and returns the colour text for sending.
std::optional<std::string> pickStep(DisplaySurface& s, std::int32_t& previousButtons);
