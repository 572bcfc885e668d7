// The Linux serial device (serial_posix.cpp) as its tests reach it: the
// record of an open device is its file descriptor.
#pragma once

#include "link/serial_system.h"

struct SerialDevice {
    int fd = -1;
};
