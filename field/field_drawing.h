// The colour field (field/colour_field.h) drawn onto the display surface.
#pragma once

#include "display/surface.h"

// Draws the field pixel by pixel with writePixel, bottom row first.
void drawColourField(DisplaySurface& s);
