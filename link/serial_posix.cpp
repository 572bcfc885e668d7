// The serial device on Linux, on termios (through termios2, for any speed;
// plain termios, for the standard speeds, where the system lacks termios2),
// flock and the modem-line ioctls directly. Which device is port n is
// port_numbers_posix.cpp's.
//
// The descriptor stays non-blocking for its whole life: the open must not
// wait for a carrier, and every write waits in poll() with a deadline instead,
// beside the link's wake-up, so that a board that stops reading, or vanishes,
// cannot freeze the program nor hold up its end.
#include "link/serial_posix.h"

#include "link/port_numbers_posix.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

namespace {

// ---- line settings -------------------------------------------------------

struct StandardSpeed {
    std::uint32_t rate;
    tcflag_t code;
};

constexpr StandardSpeed standardSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The standard code of `speed`, when it has one.
std::optional<tcflag_t> standardCode(std::uint32_t speed) {
    for (const StandardSpeed& s : standardSpeeds)
        if (s.rate == speed) return s.code;
    return std::nullopt;
}

// 8N1, binary both ways, nothing holding transmission back, no carrier
// waited for; the same fields on termios2 and on plain termios. Every other
// field stays as the port had it.
template <class Settings>
void setLineFlags(Settings& t) {
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL;
    // Bytes arrive unchanged: no CR/LF translation, no stripping to 7 bits,
    // no parity check or marking, no XON/XOFF, and a break flushes nothing.
    t.c_iflag &= ~(INLCR | IGNCR | ICRNL | IUCLC | ISTRIP | INPCK | PARMRK | IXON | IXOFF | IXANY | BRKINT);
    // A line feed leaves as the single byte 0x0A.
    t.c_oflag &= ~OPOST;
    // Raw input, and above all no echo: echoed bytes from the board would go
    // back out on the wire between the colour messages.
    t.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
}

// The speed's code, and the input speed following the output speed (CIBAUD
// cleared).
template <class Settings>
void setSpeedCode(Settings& t, tcflag_t code) {
    t.c_cflag &= ~(CBAUD | CIBAUD);
    t.c_cflag |= code;
}

// Why the settings did not take, from errno: a plain file is no tty at all;
// a tty that refuses them refuses the settings.
OpenFailure settingsFailure(int error) {
    if (error == ENOTTY) return {OpenFault::other, "not a serial port"};
    return {OpenFault::settingsRefused, {}};
}

// Plain termios, where the system lacks termios2 (qemu's user-mode emulator
// answers TCGETS2 with ENOSYS; WSL1 and some sandboxes lack it too): there a
// speed is one of the standard codes or cannot be set at all.
OpenFailure configurePlain(int fd, std::uint32_t speed) {
    termios t{};  // the kernel's own, from asm/termbits.h
    if (ioctl(fd, TCGETS, &t) != 0) return settingsFailure(errno);
    std::optional<tcflag_t> code = standardCode(speed);
    if (!code)
        return {OpenFault::other, std::to_string(speed) +
                                      " bit/s is not a standard speed, and this system can set no other (it lacks "
                                      "termios2)"};
    setLineFlags(t);
    setSpeedCode(t, *code);
    return ioctl(fd, TCSETS, &t) == 0 ? OpenFailure{} : settingsFailure(errno);
}

// Any speed through termios2: the standard code where one matches (what
// tcgetattr users see), otherwise BOTHER with the rate itself. Where termios2
// fails, plain termios tells a tty without it from no tty at all.
OpenFailure configure(int fd, std::uint32_t speed) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return configurePlain(fd, speed);
    setLineFlags(t);
    setSpeedCode(t, standardCode(speed).value_or(BOTHER));
    t.c_ospeed = speed;
    t.c_ispeed = speed;
    if (ioctl(fd, TCSETS2, &t) == 0) return {};
    return errno == ENOSYS ? configurePlain(fd, speed) : settingsFailure(errno);
}

// The descriptors that carry our TIOCEXCL mark, for releasePortsInHaste:
// each is in the list from the moment the mark is set until it is cleared.
// A plain array, which exit() never destroys while a thread still uses it.
std::mutex markedLock;
int marked[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

void noteMarked(int fd, int formerFd) {
    for (int& slot : marked)
        if (slot == formerFd) {
            slot = fd;
            return;
        }
}

// Root's open passes another program's TIOCEXCL mark, which refuses every
// other user with EBUSY; the port is held all the same, and taking it would
// clear the holder's mark at our close.
bool markedByAnother(int fd) {
    int exclusive = 0;
    return ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

// Another program holding the port, by flock or by TIOCEXCL, fails the open.
bool takeExclusive(int fd) {
    if (markedByAnother(fd)) {
        errno = EBUSY;
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    std::lock_guard<std::mutex> hold(markedLock);
    if (ioctl(fd, TIOCEXCL) != 0) return false;
    noteMarked(fd, -1);
    return true;
}

// The kernel keeps TIOCEXCL on the device for as long as anyone holds it
// open (a virtual board, a monitor) and then refuses every later open by a
// user who is not root with EBUSY: cleared before the close, or the next run
// could not open the port. flock goes with the descriptor. The close itself
// runs outside the lock: a tty's close may wait for its output to drain,
// and a hasty release from another thread must not wait behind it.
void release(int fd) {
    {
        std::lock_guard<std::mutex> hold(markedLock);
        (void)ioctl(fd, TIOCNXCL);
        noteMarked(-1, fd);
    }
    close(fd);
}

// What errno after the open or the hold says about the device.
OpenFailure failureFrom(int error) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV: return {OpenFault::noSuchDevice, {}};
        case EACCES:
        case EPERM: return {OpenFault::permissionDenied, {}};
        case EBUSY:
        case EWOULDBLOCK: return {OpenFault::heldByAnother, {}};
        case EINTR: return {OpenFault::interrupted, {}};
        case ENOTTY: return {OpenFault::other, "not a serial port"};
        default: return {OpenFault::other, std::strerror(error)};
    }
}

// A pseudo-terminal has no modem lines: the error is expected and ignored.
void raiseDtrAndRts(int fd) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIS, &lines);
}

// ---- writing ---------------------------------------------------------

// The errors of a write that mean the device is gone: a USB adapter or
// board unplugged (the kernel hangs its tty up: EIO), or a device whose
// driver has let go of it.
bool meansGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

// What poll says of a device that can no longer be used: "" while it can.
// The kernel hangs a tty up when its USB device is unplugged (and a
// pseudo-terminal when its master closes).
std::string goneFromPoll(short revents) {
    if ((revents & POLLNVAL) != 0) return "the descriptor is no longer open";
    if ((revents & POLLHUP) != 0) return "the device hung up";
    if ((revents & POLLERR) != 0) return "the device reports an error";
    return {};
}

// Writes as much of `bytes` as the port takes before the deadline, or before
// `giveWay` becomes readable (an ending request), and says how much that was.
// Errors end the write; one that shows the device gone is said in `gone`.
std::size_t writeUntil(int fd, std::string_view bytes, SerialClock::time_point deadline, int giveWay,
                       std::string& gone) {
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + taken, bytes.size() - taken);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            if (meansGone(errno)) gone = std::strerror(errno);
            break;
        }
        // A negative giveWay (no wake-up) is ignored by poll.
        pollfd p[2] = {{fd, POLLOUT, 0}, {giveWay, POLLIN, 0}};
        int ready = poll(p, 2, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || p[1].revents != 0) break;
        if (std::string why = goneFromPoll(p[0].revents); !why.empty()) {
            gone = why;
            break;
        }
    }
    return taken;
}

}  // namespace

SerialDevice* openSerialDevice(const std::string& device, std::uint32_t speed, OpenFailure& failure) {
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failure = failureFrom(errno);
        return nullptr;
    }
    if (!takeExclusive(fd)) {
        // Not release(): the TIOCEXCL mark on the device may be the holder's.
        failure = failureFrom(errno);
        close(fd);
        return nullptr;
    }
    if (OpenFailure refused = configure(fd, speed); refused.fault != OpenFault::none) {
        failure = refused;
        release(fd);
        return nullptr;
    }
    raiseDtrAndRts(fd);
    return new SerialDevice{fd};
}

// Port n by the numbering's rule, over the machine's own /dev and sysfs.
std::string serialDevicePath(std::uint32_t portNumber, const std::string& linkFolder) {
    return serialDevicePath(portNumber, linkFolder, DeviceRoots{});
}

std::string permissionAdvice() {
    return "; to use serial ports, join the dialout group (sudo adduser \"$USER\" dialout), then log in again";
}

std::size_t writeSerialDevice(SerialDevice& device, std::string_view bytes, SerialClock::time_point deadline,
                              const WakeUp& giveWay, std::string& gone) {
    return writeUntil(device.fd, bytes, deadline, static_cast<int>(giveWay.handle), gone);
}

std::string serialDeviceGone(SerialDevice& device) {
    pollfd p{device.fd, POLLOUT, 0};
    return poll(&p, 1, 0) > 0 ? goneFromPoll(p.revents) : std::string();
}

std::size_t queuedSerialOutput(SerialDevice& device) {
    int queued = 0;
    return ioctl(device.fd, TIOCOUTQ, &queued) == 0 && queued > 0 ? std::size_t(queued) : 0;
}

void discardSerialOutput(SerialDevice& device) { (void)ioctl(device.fd, TCFLSH, TCOFLUSH); }

void closeSerialDevice(SerialDevice* device) {
    release(device->fd);
    delete device;
}

void releasePortsInHaste() {
    std::lock_guard<std::mutex> hold(markedLock);
    for (int& fd : marked)
        if (fd != -1) {
            (void)ioctl(fd, TIOCNXCL);
            fd = -1;
        }
}
