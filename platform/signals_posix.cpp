// The ending signals on POSIX: SIGINT, SIGTERM, and SIGHUP, which the
// program gets when the terminal it was started from closes. A signal handler
// may do almost nothing safely, so it only writes one byte into a pipe; a
// small watcher thread blocked on the pipe makes the call. SIGPIPE is ignored
// for good: a write to a standard error whose reader has gone must fail
// quietly, not kill the program. Every other signal keeps its usual effect,
// and so does an ending signal that the program was started with ignored.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <thread>
#include <utility>

#include "platform/signals.h"

namespace {

// The pipe lives as long as the process, so a handler can never write into a
// descriptor that has been closed or reused. At most one byte waits in it.
std::atomic<int> signalPipeIn{-1};
int signalPipeOut = -1;
std::atomic<bool> signalPending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used from a signal handler");

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t endingSignalCount = std::size(endingSignals);

struct SignalWatch {
    struct sigaction former[endingSignalCount] {};
    std::function<void()> onRequest;
    std::thread watcher;
    bool running = false;
};
// Xlib ends the process with exit() from the display thread when the X
// server goes away. Static destructors then run while our threads still
// exist, and destroying a joinable std::thread would abort instead of exiting,
// so the watch is never destroyed.
SignalWatch& signalWatch = *new SignalWatch;

extern "C" void onTerminateSignal(int) {
    int savedErrno = errno;
    int fd = signalPipeIn.load();
    if (fd >= 0 && !signalPending.exchange(true)) {
        char byte = 's';
        [[maybe_unused]] auto n = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool makeSignalPipe() {
    if (signalPipeIn >= 0) return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);  // a handler must never block
    signalPipeOut = fds[0];
    signalPipeIn = fds[1];
    return true;
}

// Reads the pipe: 's' is a signal, 'q' tells the watcher to end.
void watchSignals() {
    for (;;) {
        char byte = 0;
        ssize_t n = read(signalPipeOut, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || byte == 'q') return;
        signalPending = false;
        signalWatch.onRequest();
    }
}

void ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

// Installs `action` for `sig` and keeps the former one in `former`, except
// where the program was started with `sig` ignored: whoever started it so
// (nohup for SIGHUP, a shell for a job in the background) asked for the
// program to outlive that signal.
void takeOver(int sig, const struct sigaction& action, struct sigaction& former) {
    sigaction(sig, nullptr, &former);
    if (former.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
}

// Drops a signal byte the watcher did not get to, so the next watcher starts clean.
void drainSignalPipe() {
    int flags = fcntl(signalPipeOut, F_GETFL);
    fcntl(signalPipeOut, F_SETFL, flags | O_NONBLOCK);
    char byte = 0;
    while (read(signalPipeOut, &byte, 1) == 1) {}
    fcntl(signalPipeOut, F_SETFL, flags);
}

}  // namespace

void startSignalWatch(std::function<void()> onRequest) {
    ignoreBrokenPipes();
    if (signalWatch.running || !makeSignalPipe()) return;
    signalWatch.onRequest = std::move(onRequest);
    try {
        signalWatch.watcher = std::thread(watchSignals);
    } catch (...) {
        return;  // no watcher: the signals keep their former effect
    }
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < endingSignalCount; ++i)
        takeOver(endingSignals[i], action, signalWatch.former[i]);
    signalWatch.running = true;
}

void stopSignalWatch() {
    if (!signalWatch.running) return;
    for (std::size_t i = 0; i < endingSignalCount; ++i)
        sigaction(endingSignals[i], &signalWatch.former[i], nullptr);
    char byte = 'q';
    // A pending 's' is the only other byte the pipe can hold, so this fits.
    while (write(signalPipeIn, &byte, 1) < 0 && errno == EINTR) {}
    signalWatch.watcher.join();
    signalWatch.running = false;
    signalPending = false;
    drainSignalPipe();
}
