/* Preloaded into a program run under qemu's user-mode emulator, whose
 * Debian 12 version (7.2) refuses the terminal ioctls TCGETS2 and TCSETS2
 * (ENOSYS) that every Linux kernel has, and that huelink sets its port's
 * speed with. This library carries them out with TCGETS and TCSETS, which
 * the emulator passes on: the same flags, and the speed as the nearest Bnnn
 * code when it is a standard one (any other speed is refused, EINVAL, as a
 * real port may). Without it the emulated program could never open its
 * port; with it, the bytes and flags the pseudo-terminal sees are the ones
 * a real kernel would have set.
 *
 *   aarch64-linux-gnu-gcc -shared -fPIC -O2 -o termios2_preload.so termios2_preload.c
 *   qemu-aarch64-static -E LD_PRELOAD=$PWD/termios2_preload.so PROGRAM
 */
#define _GNU_SOURCE
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <errno.h>
#include <stdarg.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static const struct {
    unsigned code;
    unsigned speed;
} speeds[] = {
    {B0, 0},
    {B50, 50},
    {B75, 75},
    {B110, 110},
    {B134, 134},
    {B150, 150},
    {B200, 200},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B500000, 500000},
    {B576000, 576000},
    {B921600, 921600},
    {B1000000, 1000000},
    {B1152000, 1152000},
    {B1500000, 1500000},
    {B2000000, 2000000},
    {B2500000, 2500000},
    {B3000000, 3000000},
    {B3500000, 3500000},
    {B4000000, 4000000},
};
enum { speedCount = sizeof speeds / sizeof speeds[0] };

static unsigned speedOfCode(unsigned code) {
    for (int i = 0; i < speedCount; ++i)
        if (speeds[i].code == code) return speeds[i].speed;
    return 0;
}

static int codeOfSpeed(unsigned speed, unsigned* code) {
    for (int i = 0; i < speedCount; ++i)
        if (speeds[i].speed == speed) {
            *code = speeds[i].code;
            return 1;
        }
    return 0;
}

static long realIoctl(int fd, unsigned long request, void* argument) {
    return syscall(SYS_ioctl, fd, request, argument);
}

static int getSettings2(int fd, struct termios2* settings) {
    struct termios plain;
    if (realIoctl(fd, TCGETS, &plain) != 0) return -1;
    memset(settings, 0, sizeof *settings);
    memcpy(settings, &plain, sizeof plain);  // termios2 begins with the same fields
    settings->c_ospeed = speedOfCode(plain.c_cflag & CBAUD);
    settings->c_ispeed = settings->c_ospeed;
    return 0;
}

static int setSettings2(int fd, unsigned long request, const struct termios2* settings) {
    struct termios plain;
    memcpy(&plain, settings, sizeof plain);
    unsigned code = settings->c_cflag & CBAUD;
    if (code == BOTHER && !codeOfSpeed(settings->c_ospeed, &code)) {
        errno = EINVAL;
        return -1;
    }
    // The input speed follows the output speed.
    plain.c_cflag = (plain.c_cflag & ~(CBAUD | CIBAUD)) | code;
    return (int)realIoctl(fd, request, &plain);
}

static int anyIoctl(int fd, unsigned long request, void* argument) {
    switch (request) {
        case TCGETS2: return getSettings2(fd, argument);
        case TCSETS2: return setSettings2(fd, TCSETS, argument);
        case TCSETSW2: return setSettings2(fd, TCSETSW, argument);
        case TCSETSF2: return setSettings2(fd, TCSETSF, argument);
        default: return (int)realIoctl(fd, request, argument);
    }
}

int ioctl(int fd, unsigned long request, ...) {
    va_list rest;
    va_start(rest, request);
    void* argument = va_arg(rest, void*);
    va_end(rest);
    return anyIoctl(fd, request, argument);
}

/* The name the C library gives ioctl in a 32-bit program built with 64-bit
 * time (_TIME_BITS=64, as the armhf build is). The terminal settings carry
 * no time, so both names do the same. */
int __ioctl_time64(int fd, unsigned long request, ...) {
    va_list rest;
    va_start(rest, request);
    void* argument = va_arg(rest, void*);
    va_end(rest);
    return anyIoctl(fd, request, argument);
}
