#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` as the whole file at `path`; false (and errno set) when it
// cannot, a short write or a failed close included.
bool writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
