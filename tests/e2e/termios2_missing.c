/* Preloaded (LD_PRELOAD) into huelink by the open's end-to-end tests, to
 * stand for a system without the terminal ioctls TCGETS2 and TCSETS2, which
 * set any speed: qemu's user-mode emulator (ENOSYS), WSL1 and some sandboxes.
 * Those fail with ENOSYS here; every other ioctl goes to the kernel as it
 * is, plain TCGETS and TCSETS included. */
#define _GNU_SOURCE
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

int ioctl(int fd, unsigned long request, ...) {
    va_list rest;
    va_start(rest, request);
    void* argument = va_arg(rest, void*);
    va_end(rest);
    switch (request) {
        case TCGETS2:
        case TCSETS2:
        case TCSETSW2:
        case TCSETSF2: errno = ENOSYS; return -1;
        default: return (int)syscall(SYS_ioctl, fd, request, argument);
    }
}
