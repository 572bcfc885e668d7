#include "tests/support/scratch_dir.h"

#include <random>
#include <string>
#include <system_error>

std::filesystem::path makeScratchDir(std::string_view prefix) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return {};
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(0, sizeof(letters) - 2);
    // A name already taken is tried again with other letters; any other
    // failure ends the attempt.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 6; ++i)
            name += letters[pick(random)];
        std::filesystem::path folder = base / name;
        if (std::filesystem::create_directory(folder, error)) return folder;
        if (error) return {};
    }
    return {};
}
