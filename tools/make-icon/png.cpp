#include "tools/make-icon/png.h"

#include <zlib.h>

#include <cerrno>

#include "tools/make-icon/file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void putBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: length, type, data, and the CRC over type and data.
void putChunk(Bytes& out, const char (&type)[5], const Bytes& data) {
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = ::crc32(0, out.data() + typeStart, static_cast<uInt>(out.size() - typeStart));
    putBigEndian32(out, static_cast<std::uint32_t>(crc));
}

Bytes headerData(const RgbaImage& image) {
    Bytes data;
    putBigEndian32(data, static_cast<std::uint32_t>(image.width));
    putBigEndian32(data, static_cast<std::uint32_t>(image.height));
    // Bit depth 8, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
    data.insert(data.end(), {8, 6, 0, 0, 0});
    return data;
}

// Each row preceded by its filter type, 2 (Up): every byte as its difference
// from the byte above it. The icon's colours change slowly from row to row,
// so the differences are mostly small and alike, and deflate shrinks the
// 256 px icon to less than a fifth of what it makes of the plain rows.
Bytes scanlines(const RgbaImage& image) {
    constexpr std::uint8_t filterUp = 2;
    Bytes raw;
    std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    const std::uint8_t* above = nullptr;  // the first row's "above" is all zero
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + rowBytes * static_cast<std::size_t>(y);
        raw.push_back(filterUp);
        for (std::size_t i = 0; i < rowBytes; ++i)
            raw.push_back(static_cast<std::uint8_t>(row[i] - (above ? above[i] : 0)));
        above = row;
    }
    return raw;
}

// The zlib stream (header, deflate data, Adler-32) of `raw`, at the best
// compression: the icons are drawn once, at build time, and installed on
// every machine. Empty when zlib runs out of memory.
Bytes zlibCompressed(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
    out.resize(size);
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const RgbaImage& image) {
    Bytes data = zlibCompressed(scanlines(image));
    if (data.empty()) return {};
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(png, "IHDR", headerData(image));
    putChunk(png, "IDAT", data);
    putChunk(png, "IEND", {});
    return png;
}

bool writePng(const std::string& path, const RgbaImage& image) {
    Bytes png = encodePng(image);
    if (png.empty()) {
        errno = ENOMEM;
        return false;
    }
    return writeFileBytes(path, png);
}
