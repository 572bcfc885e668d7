// The command line's Linux side: the arguments as main got them, and the
// output on file descriptors 1 and 2.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/command_line.h"
#include "app/command_line_system.h"

std::vector<std::string> programArguments(int argc, char** argv) {
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::string writeStandard(StandardStream stream, std::string_view text) {
    int fd = stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
        ssize_t n = write(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            // Left non-blocking by whoever started us: wait as a blocking
            // write would.
            pollfd p = {fd, POLLOUT, 0};
            (void)poll(&p, 1, -1);
        } else if (n < 0 && errno != EINTR) {
            return std::strerror(errno);
        }
    }
    return {};
}

std::string finishStandardOutput() {
    // Some file systems report a failed write only when the file is closed.
    // Linux releases the descriptor even when close fails, so it is never
    // retried; EINTR is no failure of the data.
    if (close(STDOUT_FILENO) != 0 && errno != EINTR) return std::strerror(errno);
    return {};
}

std::string_view systemHelp() {
    return "The port and speed come from the first line of huelink.ini, for example\n"
           "COM3:9600. The first of these files that exists is read:\n"
           "  huelink.ini beside the program\n"
           "  $XDG_CONFIG_HOME/huelink/huelink.ini (default ~/.config/huelink/huelink.ini)\n"
           "  /etc/huelink/huelink.ini\n"
           "\n"
           "Port N is the file comN (a link to the device, best under /dev/serial/by-id)\n"
           "in the folder of that settings file; without one, the N-th serial device\n"
           "present: built-in ports /dev/ttyS*, then /dev/ttyUSB*, then /dev/ttyACM*.\n";
}
