#include "display/scale.h"

#include <algorithm>
#include <cstddef>

int scaleForDpi(int dpi) { return std::clamp((dpi + 48) / 96, 1, maxScale); }

int fittingScale(int wanted, int areaWidth, int areaHeight, int frameWidth, int frameHeight) {
    int k = std::clamp(wanted, 1, maxScale);
    while (k > 1 && (surfaceWidth * k + frameWidth > areaWidth || surfaceHeight * k + frameHeight > areaHeight))
        --k;
    return k;
}

int windowToImage(int windowCoordinate, int scale) {
    int quotient = windowCoordinate / scale;
    // C++ division rounds towards zero; -1 at scale 2 must stay outside.
    return windowCoordinate % scale < 0 ? quotient - 1 : quotient;
}

PixelRect scaledRect(PixelRect r, int scale) { return {r.x0 * scale, r.y0 * scale, r.x1 * scale, r.y1 * scale}; }

void scaleRect(const std::uint32_t* image, int imagePitch, PixelRect r, int scale, std::uint32_t* target,
               int targetPitch) {
    if (r.empty()) return;
    std::size_t width = std::size_t(r.x1 - r.x0) * std::size_t(scale);
    for (int y = r.y0; y < r.y1; ++y) {
        const std::uint32_t* from = image + std::size_t(y) * std::size_t(imagePitch) + r.x0;
        std::uint32_t* firstRow = target + std::size_t(y) * std::size_t(scale) * std::size_t(targetPitch) +
                                  std::size_t(r.x0) * std::size_t(scale);
        std::uint32_t* to = firstRow;
        for (int x = r.x0; x < r.x1; ++x, ++from)
            to = std::fill_n(to, scale, *from);
        // The block's other rows are the first one again.
        for (int row = 1; row < scale; ++row)
            std::copy_n(firstRow, width, firstRow + std::size_t(row) * std::size_t(targetPitch));
    }
}
