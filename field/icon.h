// huelink's icon, drawn from the program's own colour field: the whole hue
// cycle across, brightness falling towards the bottom, in a square with
// rounded corners on a transparent ground. The window shows it, and the icon
// files of the desktop are made from it.
#pragma once

#include "display/rgba_image.h"

// The icon, `size` pixels square (size ≥ 1).
RgbaImage drawIcon(int size);
