#include "tools/make-icon/ico.h"

#include "tools/make-icon/little_endian.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// From this size on an entry is a PNG: the directory cannot state a size
// above 255 for a DIB (0 stands for 256), and a 256-pixel DIB is 256 KiB.
constexpr int pngFromSize = 256;

constexpr std::size_t directorySize = 6;
constexpr std::size_t entrySize = 16;
constexpr std::size_t bitmapHeaderSize = 40;

// Each row of the 1-bit mask is padded to a whole number of 32-bit words.
std::size_t maskRowBytes(int width) { return (static_cast<std::size_t>(width) + 31) / 32 * 4; }

// A DIB as icons hold it: the header states twice the height (colour rows,
// then mask rows), both stored bottom row first. The colour is BGRA with the
// alpha as drawn; the mask marks the fully transparent pixels, for the few
// places that draw an icon without its alpha.
Bytes iconBitmap(const RgbaImage& image) {
    std::size_t colourBytes = static_cast<std::size_t>(image.width) * image.height * 4;
    std::size_t maskBytes = maskRowBytes(image.width) * image.height;
    Bytes out;
    putLittleEndian32(out, bitmapHeaderSize);
    putLittleEndian32(out, static_cast<std::uint32_t>(image.width));
    putLittleEndian32(out, static_cast<std::uint32_t>(image.height * 2));
    putLittleEndian16(out, 1);   // planes
    putLittleEndian16(out, 32);  // bits per pixel
    putLittleEndian32(out, 0);   // BI_RGB
    putLittleEndian32(out, static_cast<std::uint32_t>(colourBytes + maskBytes));
    for (int i = 0; i < 4; ++i)
        putLittleEndian32(out, 0);  // resolution and palette: none
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    for (int y = image.height - 1; y >= 0; --y) {
        Bytes row(maskRowBytes(image.width), 0);
        for (int x = 0; x < image.width; ++x)
            if (image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] == 0)
                row[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes entryData(const RgbaImage& image) { return image.width >= pngFromSize ? encodePng(image) : iconBitmap(image); }

}  // namespace

std::vector<std::uint8_t> encodeIco(const std::vector<RgbaImage>& images) {
    std::vector<Bytes> data;
    for (const RgbaImage& image : images) {
        data.push_back(entryData(image));
        if (data.back().empty()) return {};
    }
    Bytes out;
    putLittleEndian16(out, 0);  // reserved
    putLittleEndian16(out, 1);  // an icon, not a cursor
    putLittleEndian16(out, static_cast<std::uint32_t>(images.size()));
    std::size_t offset = directorySize + entrySize * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A side of 256 is written as 0.
        out.push_back(static_cast<std::uint8_t>(images[i].width & 0xFF));
        out.push_back(static_cast<std::uint8_t>(images[i].height & 0xFF));
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        putLittleEndian16(out, 1);
        putLittleEndian16(out, 32);
        putLittleEndian32(out, static_cast<std::uint32_t>(data[i].size()));
        putLittleEndian32(out, static_cast<std::uint32_t>(offset));
        offset += data[i].size();
    }
    for (const Bytes& entry : data)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}
