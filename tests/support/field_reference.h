// The colour field computed a second way, for the tests to hold the
// product's drawing to: straight from columnLevels and fieldColour, pixel by
// pixel.
#pragma once

#include <array>

#include "display/surface.h"

// The whole field as it appears on the surface, row 0 at the top.
std::array<ColourValue, surfaceWidth * surfaceHeight> computeColourField();
