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

# 64-bit file offsets and inode numbers, and 64-bit time. On a 32-bit
# machine the C library's file calls otherwise take 32-bit sizes, inode
# numbers and times, and stat() and lstat() fail with EOVERFLOW on any entry
# whose inode number does not fit (common on btrfs, XFS and network file
# systems) or whose time stamp lies past January 2038: the settings file,
# a comN link or a device would then count as missing. The C library (2.34
# and later, which the packages need anyway) turns each such call into its
# 64-bit form by itself. 64-bit time is safe to choose alone although
# Debian 12's own armhf libraries keep a 32-bit time_t (Debian 13 moved
# armhf to a 64-bit one): the only ones the program links besides the C
# library are SDL2, whose interface carries no time_t or timespec (its times
# are Uint32 and Uint64 counts), and the C++ runtime, whose clocks, sleeps
# and timed waits pass std::chrono durations and leave the timespec to
# inline code that calls the C library. Set here, not in the flags, so that
# every armhf build has them, tools/release's (which sets the flags) too.
add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
