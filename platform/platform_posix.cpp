// The platform layer on Linux.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

std::string executablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::string_view directorySeparators() { return "/"; }

char directorySeparator() { return '/'; }

namespace {

bool isRegularFile(const struct stat& status) { return S_ISREG(status.st_mode); }

// Opens `path` for reading only when it is a regular file; -1 otherwise.
// Looked at before the open, because opening a device can do something of
// its own (a serial port raises its modem lines), and after it on the open
// descriptor, because the name may have been replaced in between. O_NONBLOCK
// lets the open of a named pipe return at once instead of waiting for a
// writer; on a regular file it changes nothing. An open that a signal cuts
// short (a file system that makes it wait, the program stopped and
// continued meanwhile) is tried again: the file is there all the same.
int openRegularFile(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !isRegularFile(status)) return -1;
    int fd = -1;
    do {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    if (fstat(fd, &status) != 0 || !isRegularFile(status)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads until `limit` bytes, the end of the file or an error.
std::string readUpTo(int fd, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        ssize_t n = read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

std::string unreadable(int error) { return std::string("unreadable (") + std::strerror(error) + ")"; }

}  // namespace

bool entryExists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

std::string readFileStart(const std::string& path, std::size_t limit) {
    int fd = openRegularFile(path);
    if (fd < 0) return {};
    std::string bytes = readUpTo(fd, limit);
    close(fd);
    return bytes;
}

std::string unreadableBecause(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        int error = errno;
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return error == ELOOP ? "a loop of links" : "a link that leads nowhere";
        return unreadable(error);
    }
    if (S_ISDIR(status.st_mode)) return "a folder";
    if (!isRegularFile(status)) return "not a regular file";
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return unreadable(errno);
    close(fd);
    return {};
}

void fillClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is `fd` itself: the ones below are open by now.
        int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) close(opened);
    }
}
