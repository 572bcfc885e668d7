# Cross-building huelink for 64-bit Arm Linux (arm64: the 64-bit Raspberry
# Pi OS, and Debian and Ubuntu on Arm boards) with Debian's cross compiler
# and the arm64 libraries installed beside the PC's own (multiarch):
#   dpkg --add-architecture arm64 && apt-get update
#   apt-get install crossbuild-essential-arm64 libsdl2-dev:arm64
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DHUELINK_MAKE_ICON=build/huelink_make_icon
# (tools/setup --release installs them). The icon tool comes from a native
# build, since it runs during the build.
#
# The compiler looks in the multiarch folders (/usr/lib/aarch64-linux-gnu,
# /usr/include/aarch64-linux-gnu) by itself, and CMake finds SDL2's package
# there from the compiler's library architecture; the PC's own libraries are
# never used, as they sit in /usr/lib/x86_64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(crossTriple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${crossTriple}-gcc)
set(CMAKE_CXX_COMPILER ${crossTriple}-g++)
set(PKG_CONFIG_EXECUTABLE ${crossTriple}-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The arm64 programs (and tests) run here under qemu's user-mode emulator,
# which takes their libraries from the multiarch folders.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
