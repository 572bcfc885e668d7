# Cross-building huelink for another Linux machine with Debian's cross
# compiler and that machine's libraries installed beside the PC's own
# (multiarch), included by one toolchain file per machine, which sets
# CMAKE_SYSTEM_PROCESSOR, crossTriple (the compiler's and the multiarch
# folders' name) and crossEmulator (qemu's user-mode emulator for it).
#
# The compiler looks in the multiarch folders (/usr/lib/TRIPLE,
# /usr/include/TRIPLE) by itself, and CMake finds SDL2's package there from
# the compiler's library architecture; the PC's own libraries are never
# used, as they sit in /usr/lib/x86_64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${crossTriple}-gcc)
set(CMAKE_CXX_COMPILER ${crossTriple}-g++)
set(PKG_CONFIG_EXECUTABLE ${crossTriple}-pkg-config CACHE FILEPATH "pkg-config for ${crossTriple}")

# The programs (and tests) run here under qemu, which takes their libraries
# from the multiarch folders.
set(CMAKE_CROSSCOMPILING_EMULATOR ${crossEmulator})
