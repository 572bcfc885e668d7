// The whole-number scale at which the window shows its image. On a dense
// screen each image pixel is shown as a k × k block of screen pixels, so the
// window keeps the size users expect and stays sharp: the image itself stays
// 640 × 256 and is never resampled, and everything the program reads and
// writes (the pointer, the pick, the readout) stays in image pixels.
//
// Platform-free; each window system finds the k its desktop asks for
// (Windows from the monitor's DPI, Linux from what the X11 desktop
// publishes: display/desktop_scale.h), holds it to what fits the monitor
// (fittingScale) and uses the rest as it is.
#pragma once

#include <cstdint>

#include "display/window_system.h"

// The largest scale shown: 5120 × 2048, as wide as the widest screens.
// Beyond it the image would outgrow any screen and its memory would run
// into hundreds of megabytes.
constexpr int maxScale = 8;

// k = (dpi + 48) / 96 in whole numbers, at least 1 and at most maxScale:
// 96–143 DPI → 1, 144–239 → 2, 240–335 → 3. The half-way points round up,
// so 150 % (144 DPI) already doubles.
int scaleForDpi(int dpi);

// The largest scale, from `wanted` down, at which the window fits an area of
// `areaWidth` × `areaHeight` (the work area of the monitor it goes on): its
// image at that scale plus a frame `frameWidth` × `frameHeight` around it.
// At least 1, where even that does not fit: the window then shows as large
// as the image itself, and the screen cuts it. A scale that would outgrow
// the screen would put the title bar and the close button off it and cut
// the ends of the hue range off, on both systems alike.
int fittingScale(int wanted, int areaWidth, int areaHeight, int frameWidth, int frameHeight);

// The image coordinate a window coordinate falls on at scale k, by whole
// division rounded down: every screen pixel of a block gives that block's
// image pixel, and a position left of or above the window stays negative
// (outside) instead of being rounded into column or row 0.
int windowToImage(int windowCoordinate, int scale);

// The screen pixels that image rectangle `r` covers at scale k.
PixelRect scaledRect(PixelRect r, int scale);

// Copies image rectangle `r` of `image` (rows `imagePitch` pixels apart) into
// `target` at scale k, each pixel a k × k block, exactly: `target` is the
// scaled image, rows `targetPitch` pixels apart, and only scaledRect(r, k)
// of it is written.
void scaleRect(const std::uint32_t* image, int imagePitch, PixelRect r, int scale, std::uint32_t* target,
               int targetPitch);
