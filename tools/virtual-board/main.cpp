// virtual-board: runs an Arduino Uno firmware on an emulated ATmega328P and
// offers its UART0 as a pseudo-terminal, so a program can talk to the board
// as to a real one. Standard output carries the slave's path on the first
// line and then "R,G,B" every time the RGB LED on pins 9, 10 and 3 changes,
// starting with the sketch's start-up.

#include "board.h"
#include "pty.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A real Uno's bootloader listens for about this long after a reset before
// it starts the sketch; whatever the host sends meanwhile is lost.
constexpr unsigned DefaultBootMillis = 1000;
// How far a UART's speed may differ from the host's before bytes garble.
constexpr double SpeedTolerance = 0.03;
// When emulation falls behind the wall clock by more than this, it carries on
// from now instead of racing to catch up.
constexpr auto MaxLag = std::chrono::milliseconds(100);
constexpr auto RunSlice = std::chrono::milliseconds(1);

const char* const Usage =
    "usage: virtual-board FIRMWARE.elf [--link PATH] [--reset-on-open[=MS]]\n"
    "  --link PATH           make PATH a symbolic link to the board's port\n"
    "  --reset-on-open[=MS]  reset the board whenever a host opens the port\n"
    "                        and drop input for MS milliseconds of boot time\n"
    "                        (default 1000), as a real Uno does on DTR\n";

struct Options {
    std::string firmware;
    std::string link;
    std::optional<unsigned> bootMillis;  // set: reset when the port opens
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string resetOption = "--reset-on-open";
        if (argument == "--link" && i + 1 < argc) {
            options.link = argv[++i];
        } else if (argument == resetOption) {
            options.bootMillis = DefaultBootMillis;
        } else if (argument.rfind(resetOption + "=", 0) == 0) {
            char* end = nullptr;
            const char* digits = argument.c_str() + resetOption.size() + 1;
            const unsigned long millis = std::strtoul(digits, &end, 10);
            if (end == digits || *end != '\0') return false;
            options.bootMillis = unsigned(millis);
        } else if (argument.empty() || argument[0] == '-' || !options.firmware.empty()) {
            return false;
        } else {
            options.firmware = argument;
        }
    }
    return !options.firmware.empty();
}

// Keeps emulated time in step with the wall clock while it runs; while it is
// stopped the board costs nothing, and it resumes from the moment it restarts.
class Pacer {
public:
    explicit Pacer(VirtualBoard& board) : board(board) {}

    bool running() const { return isRunning; }
    void start() {
        if (isRunning) return;
        isRunning = true;
        rebase();
    }
    void stop() { isRunning = false; }

    // Runs the board up to the present; false when the firmware has died.
    bool catchUp() {
        const uint64_t target = cycleAt(Clock::now());
        if (target > board.cycle() + MaxLagCycles) {
            rebase();
            return true;
        }
        return board.runUntil(target);
    }

private:
    static constexpr uint64_t CyclesPerMicro = VirtualBoard::Frequency / 1'000'000;
    static constexpr uint64_t MaxLagCycles = CyclesPerMicro * std::chrono::microseconds(MaxLag).count();

    uint64_t cycleAt(Clock::time_point time) const {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(time - baseTime);
        return baseCycle + uint64_t(elapsed.count()) * CyclesPerMicro;
    }
    void rebase() {
        baseTime = Clock::now();
        baseCycle = board.cycle();
    }

    VirtualBoard& board;
    bool isRunning = false;
    Clock::time_point baseTime{};
    uint64_t baseCycle = 0;
};

class BoardProgram {
public:
    explicit BoardProgram(const Options& options)
        : options(options),
          board([this](const LedLevels& levels) { showLed(levels); }, [this](uint8_t byte) { port.write(byte); }),
          pacer(board) {}

    int run();

private:
    bool setUp();
    bool bootFirmware();
    void showLed(const LedLevels& levels);
    void takeHostBytes();
    void deliver(const uint8_t* bytes, size_t count);
    bool speedsAgree();
    void takePortEvents();
    int pollTimeout() const;
    bool booting() const { return bootEnds && Clock::now() < *bootEnds; }

    Options options;
    PseudoTerminal port;
    VirtualBoard board;
    Pacer pacer;
    int signals = -1;
    LedLevels shownLevels{};  // the LED starts dark; only changes are printed
    std::optional<Clock::time_point> bootEnds;
    uint32_t reportedHostSpeed = 0;
    uint32_t reportedBoardSpeed = 0;
};

void BoardProgram::showLed(const LedLevels& levels) {
    if (levels == shownLevels) return;
    shownLevels = levels;
    std::printf("%u,%u,%u\n", levels[0], levels[1], levels[2]);
    std::fflush(stdout);
}

bool BoardProgram::setUp() {
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    // Closing the terminal it runs in must not leave the link behind.
    sigaddset(&endSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &endSignals, nullptr);
    signals = signalfd(-1, &endSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    if (signals < 0 || !board.load(options.firmware, error) || !port.open(error) ||
        (!options.link.empty() && !port.link(options.link, error))) {
        std::fprintf(stderr, "virtual-board: %s\n", error.empty() ? "cannot start the board" : error.c_str());
        return false;
    }
    // The port's path comes first, then the LED changes of the sketch's
    // start-up; what a host writes meanwhile waits in the pseudo-terminal.
    std::printf("%s\n", port.slavePath().c_str());
    std::fflush(stdout);
    if (!bootFirmware()) {
        std::fprintf(stderr, "virtual-board: the firmware has stopped\n");
        return false;
    }
    return true;
}

// Power-on: the board has been running for a while before any host can
// open its port, so the sketch's setup has run by then.
bool BoardProgram::bootFirmware() {
    while (board.busy()) {
        if (!board.runUntil(board.cycle() + VirtualBoard::Frequency / 1000)) return false;
    }
    return true;
}

int BoardProgram::run() {
    if (!setUp()) return 1;
    for (;;) {
        pollfd fds[3] = {{signals, POLLIN, 0}, {port.openWatchFd(), POLLIN, 0}, {port.masterFd(), POLLIN, 0}};
        // Once the last holder has closed the slave, the master reports a
        // hang-up until the next open: what the host wrote before closing is
        // still taken, then the master stays out of the poll until then.
        if (port.hungUp()) {
            takeHostBytes();
            fds[2].fd = -1;
        }
        if (poll(fds, 3, pollTimeout()) < 0 && errno != EINTR) return 1;
        if (fds[0].revents) break;
        if (fds[1].revents) takePortEvents();
        if (fds[2].revents) takeHostBytes();

        if (bootEnds && !booting()) {
            bootEnds.reset();
            pacer.start();
        }
        if (board.busy() && !booting()) pacer.start();
        if (pacer.running()) {
            if (!pacer.catchUp()) {
                std::fprintf(stderr, "virtual-board: the firmware has stopped\n");
                return 1;
            }
            if (!board.busy()) pacer.stop();
        }
    }
    return 0;
}

int BoardProgram::pollTimeout() const {
    if (bootEnds) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*bootEnds - Clock::now());
        return int(std::max<int64_t>(left.count(), 0));
    }
    if (pacer.running() || board.busy()) return int(RunSlice.count());
    return -1;
}

void BoardProgram::takePortEvents() {
    if (!port.takeOpenEvents() || !options.bootMillis) return;
    // Opening the port raises DTR, which resets a real Uno into its bootloader.
    board.reset();
    pacer.stop();
    bootEnds = Clock::now() + std::chrono::milliseconds(*options.bootMillis);
}

void BoardProgram::takeHostBytes() {
    uint8_t buffer[256];
    while (const size_t count = port.read(buffer, sizeof buffer))
        deliver(buffer, count);
}

void BoardProgram::deliver(const uint8_t* bytes, size_t count) {
    if (booting()) return;  // the bootloader swallows them
    if (board.receiverEnabled() && !speedsAgree()) return;
    board.receive(bytes, count);
    pacer.start();
}

// A pseudo-terminal carries bytes at any speed; a real line would garble
// them when the host's speed and the UART's differ, so they are dropped.
// Bytes are judged by the speed set when the board reads them, which is as
// soon as they are written.
bool BoardProgram::speedsAgree() {
    const uint32_t hostSpeed = port.hostSpeed();
    const uint32_t boardSpeed = board.uartSpeed();
    const double difference = double(hostSpeed) - double(boardSpeed);
    if (hostSpeed != 0 && std::abs(difference) <= SpeedTolerance * boardSpeed) {
        reportedHostSpeed = reportedBoardSpeed = 0;
        return true;
    }
    if (hostSpeed != reportedHostSpeed || boardSpeed != reportedBoardSpeed) {
        reportedHostSpeed = hostSpeed;
        reportedBoardSpeed = boardSpeed;
        std::fprintf(stderr,
                     "virtual-board: speed mismatch: the host sends at %" PRIu32
                     " bit/s, the board's UART runs at %" PRIu32 " bit/s (UBRR0 %u, U2X0 %s); its bytes are lost\n",
                     hostSpeed, boardSpeed, board.uartDivisor() - 1, board.uartDoubleSpeed() ? "on" : "off");
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    BoardProgram program(options);
    return program.run();
}
