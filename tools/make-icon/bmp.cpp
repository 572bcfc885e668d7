#include "tools/make-icon/bmp.h"

#include <cmath>
#include <cstddef>

#include "field/colour_field.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The row the picture's bottom edge shows, as the icon's does.
constexpr double bottomRowIndex = 40;

constexpr std::uint32_t fileHeaderSize = 14;
constexpr std::uint32_t infoHeaderSize = 40;

void putLittleEndian16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLittleEndian32(Bytes& out, std::uint32_t value) {
    putLittleEndian16(out, value & 0xFFFF);
    putLittleEndian16(out, value >> 16);
}

std::size_t rowBytes(int width) { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }

}  // namespace

RgbaImage drawFieldPicture(int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (int x = 0; x < width; ++x) {
        // The field's column under the middle of this pixel.
        int column = static_cast<int>((x + 0.5) * fieldWidth / width);
        ColumnLevels levels = columnLevels(column < fieldWidth ? column : fieldWidth - 1);
        for (int y = 0; y < height; ++y) {
            double fy = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
            int rowIndex = static_cast<int>(std::lround(255 - fy * (255 - bottomRowIndex)));
            FieldColour c = fieldColour(levels, rowIndex);
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
            p[1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
            p[2] = static_cast<std::uint8_t>(c & 0xFF);
            p[3] = 0xFF;
        }
    }
    return image;
}

std::vector<std::uint8_t> encodeBmp(const RgbaImage& image) {
    std::size_t stride = rowBytes(image.width);
    std::size_t pixelBytes = stride * image.height;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    putLittleEndian32(out, static_cast<std::uint32_t>(fileHeaderSize + infoHeaderSize + pixelBytes));
    putLittleEndian32(out, 0);  // reserved
    putLittleEndian32(out, fileHeaderSize + infoHeaderSize);
    putLittleEndian32(out, infoHeaderSize);
    putLittleEndian32(out, static_cast<std::uint32_t>(image.width));
    putLittleEndian32(out, static_cast<std::uint32_t>(image.height));  // positive: bottom row first
    putLittleEndian16(out, 1);                                         // planes
    putLittleEndian16(out, 24);                                        // bits per pixel
    putLittleEndian32(out, 0);                                         // BI_RGB
    putLittleEndian32(out, static_cast<std::uint32_t>(pixelBytes));
    putLittleEndian32(out, 2835);  // 72 dots per inch, in dots per metre
    putLittleEndian32(out, 2835);
    putLittleEndian32(out, 0);  // no palette
    putLittleEndian32(out, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        std::size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
        out.resize(start + stride, 0);
    }
    return out;
}
