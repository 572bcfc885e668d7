// Draws huelink's icon (field/icon.h) as one PNG per size, or as one
// Windows icon holding the sizes given; or the colour field as the picture
// of the Windows installer's pages (tools/make-icon/bmp.h):
//
//   make-icon SIZE OUT.png
//   make-icon --ico OUT.ico SIZE...
//   make-icon --bmp OUT.bmp WIDTH HEIGHT
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "field/icon.h"
#include "tools/make-icon/bmp.h"
#include "tools/make-icon/file.h"
#include "tools/make-icon/ico.h"
#include "tools/make-icon/png.h"

namespace {

// The size argument: a whole number of pixels, 1 … `largest`.
int parseSize(const char* text, long largest) {
    char* end = nullptr;
    long size = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || size < 1 || size > largest) return 0;
    return static_cast<int>(size);
}

int usage() {
    std::fprintf(stderr,
                 "usage: make-icon SIZE OUT.png\n       make-icon --ico OUT.ico SIZE...\n"
                 "       make-icon --bmp OUT.bmp WIDTH HEIGHT\n");
    return 2;
}

int badSize(const char* text, long largest) {
    std::fprintf(stderr, "make-icon: the size must be 1 to %ld pixels, not '%s'\n", largest, text);
    return 2;
}

int writeOnePng(const char* sizeText, const char* path) {
    int size = parseSize(sizeText, 1024);
    if (size == 0) return badSize(sizeText, 1024);
    if (!writePng(path, drawIcon(size))) {
        std::perror(path);
        return 1;
    }
    return 0;
}

// An icon entry states its size in one byte, 0 meaning 256: nothing larger.
int writeIcon(const char* path, char** sizes, int count) {
    std::vector<RgbaImage> images;
    for (int i = 0; i < count; ++i) {
        int size = parseSize(sizes[i], 256);
        if (size == 0) return badSize(sizes[i], 256);
        images.push_back(drawIcon(size));
    }
    std::vector<std::uint8_t> ico = encodeIco(images);
    if (ico.empty()) errno = ENOMEM;
    if (ico.empty() || !writeFileBytes(path, ico)) {
        std::perror(path);
        return 1;
    }
    return 0;
}

// The picture's sides, each 1 … 1024 pixels.
int writeBitmap(const char* path, const char* widthText, const char* heightText) {
    int width = parseSize(widthText, 1024);
    if (width == 0) return badSize(widthText, 1024);
    int height = parseSize(heightText, 1024);
    if (height == 0) return badSize(heightText, 1024);
    if (!writeFileBytes(path, encodeBmp(drawFieldPicture(width, height)))) {
        std::perror(path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--ico") == 0) return writeIcon(argv[2], argv + 3, argc - 3);
    if (argc == 5 && std::strcmp(argv[1], "--bmp") == 0) return writeBitmap(argv[2], argv[3], argv[4]);
    if (argc != 3) return usage();
    return writeOnePng(argv[1], argv[2]);
}
