#include "mkdtemp_compat.h"

#include <windows.h>

#include <cstring>
#include <random>

// Replaces the trailing "XXXXXX" with random letters until a new folder of
// that name could be made; nullptr when the pattern is not such a name.
char* mkdtemp(char* pattern) {
    std::size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) return nullptr;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(0, sizeof(letters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = length - 6; i < length; ++i)
            pattern[i] = letters[pick(random)];
        if (CreateDirectoryA(pattern, nullptr)) return pattern;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
    }
    return nullptr;
}
