// Draws huelink's icon (field/icon.h) as one PNG per size:
//
//   make-icon SIZE OUT.png
#include <cstdio>
#include <cstdlib>

#include "field/icon.h"
#include "tools/make-icon/png.h"

namespace {

// The size argument: a whole number of pixels, 1 … 1024.
int parseSize(const char* text) {
    char* end = nullptr;
    long size = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || size < 1 || size > 1024) return 0;
    return static_cast<int>(size);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-icon SIZE OUT.png\n");
        return 2;
    }
    int size = parseSize(argv[1]);
    if (size == 0) {
        std::fprintf(stderr, "make-icon: the size must be 1 to 1024 pixels, not '%s'\n", argv[1]);
        return 2;
    }
    if (!writePng(argv[2], drawIcon(size))) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
