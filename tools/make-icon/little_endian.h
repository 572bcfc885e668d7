// Little-endian numbers appended to a byte buffer, as the Windows bitmap
// and icon formats store them.
#pragma once

#include <cstdint>
#include <vector>

inline void putLittleEndian16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void putLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putLittleEndian16(out, value & 0xFFFF);
    putLittleEndian16(out, value >> 16);
}
