# Cross-building huelink for 32-bit Arm Linux with hardware floating point
# (armhf: the 32-bit Raspberry Pi OS on a Raspberry Pi 2 or later; Debian's
# armhf is ARMv7, which the ARMv6 of the Pi 1, Zero and Zero W cannot run);
# see debian-cross.cmake.
#   dpkg --add-architecture armhf && apt-get update
#   apt-get install crossbuild-essential-armhf libsdl2-dev:armhf
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
# (tools/setup --release installs them).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(crossTriple arm-linux-gnueabihf)
set(crossEmulator qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
