#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

uint32_t speedInBits(speed_t speed) {
    switch (speed) {
        case B50: return 50;
        case B75: return 75;
        case B110: return 110;
        case B134: return 134;
        case B150: return 150;
        case B200: return 200;
        case B300: return 300;
        case B600: return 600;
        case B1200: return 1200;
        case B1800: return 1800;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        case B230400: return 230400;
        case B460800: return 460800;
        case B500000: return 500000;
        case B576000: return 576000;
        case B921600: return 921600;
        case B1000000: return 1000000;
        default: return 0;  // B0 (hang up) or a speed we do not model
    }
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
    unlink();
    if (watch >= 0) close(watch);
    if (master >= 0) close(master);
}

bool PseudoTerminal::open(std::string& error) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = systemError("cannot create a pseudo-terminal");
        return false;
    }
    path = ptsname(master);
    // A pty master cannot tell when its slave is opened, only when the last
    // holder closes it; the file system's open notifications can.
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        error = systemError("cannot watch " + path);
        return false;
    }
    return true;
}

bool PseudoTerminal::link(const std::string& newLink, std::string& error) {
    struct stat existing {};
    if (lstat(newLink.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        error = newLink + " exists and is not a symbolic link";
        return false;
    }
    // Made under a temporary name and renamed, so the link is never missing
    // or half made for a host that looks at it.
    const std::string temporary = newLink + ".vb-" + std::to_string(getpid());
    std::remove(temporary.c_str());
    if (symlink(path.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), newLink.c_str()) != 0) {
        error = systemError("cannot link " + newLink);
        std::remove(temporary.c_str());
        return false;
    }
    linkPath = newLink;
    return true;
}

void PseudoTerminal::unlink() {
    if (linkPath.empty()) return;
    char target[PATH_MAX];
    const ssize_t length = readlink(linkPath.c_str(), target, sizeof target - 1);
    if (length >= 0 && std::string(target, size_t(length)) == path) ::unlink(linkPath.c_str());
    linkPath.clear();
}

bool PseudoTerminal::takeOpenEvents() {
    alignas(inotify_event) char buffer[4096];
    bool opened = false;
    for (;;) {
        const ssize_t length = ::read(watch, buffer, sizeof buffer);
        if (length <= 0) break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_CLOSE) holders = std::max(holders - 1, 0);
            if (event->mask & IN_OPEN) {
                if (holders == 0) opened = true;
                ++holders;
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    // Two opens in a row may reach us as one event; a hang-up proves that
    // nobody holds the slave any more.
    if (hungUp()) holders = 0;
    return opened;
}

// The master reports a hang-up once the last holder has closed the slave.
bool PseudoTerminal::hungUp() const {
    pollfd probe{master, 0, 0};
    return poll(&probe, 1, 0) == 1 && (probe.revents & POLLHUP);
}

size_t PseudoTerminal::read(uint8_t* buffer, size_t size) {
    const ssize_t length = ::read(master, buffer, size);
    return length > 0 ? size_t(length) : 0;
}

void PseudoTerminal::write(uint8_t byte) {
    // Nobody may be reading: what does not fit is lost, as on a real line.
    [[maybe_unused]] const ssize_t written = ::write(master, &byte, 1);
}

uint32_t PseudoTerminal::hostSpeed() const {
    // Terminal attributes asked of the master are those of the slave.
    termios attributes{};
    if (tcgetattr(master, &attributes) != 0) return 0;
    return speedInBits(cfgetospeed(&attributes));
}
