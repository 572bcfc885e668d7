// A window manager that holds windows back, for the start-up tests: it takes
// the root window's substructure redirection, as every window manager does,
// so a client's request to map a window comes to it instead of the server.
//
//   holdback_wm            never maps anything
//   holdback_wm SECONDS    maps each window that late, then gives it the focus
//
// Size and position requests are granted at once either way. It prints
// "ready" on standard output once it holds the redirection, and ends when
// the X server goes away or on SIGTERM.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct PendingMap {
    Window window;
    Clock::time_point due;
};

bool redirectRefused = false;

int noteRedirectRefused(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) redirectRefused = true;
    return 0;
}

// Errors about windows that went away before their turn are expected.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

void grantConfigure(Display* display, const XConfigureRequestEvent& r) {
    XWindowChanges changes{};
    changes.x = r.x;
    changes.y = r.y;
    changes.width = r.width;
    changes.height = r.height;
    changes.border_width = r.border_width;
    changes.sibling = r.above;
    changes.stack_mode = r.detail;
    XConfigureWindow(display, r.window, unsigned(r.value_mask), &changes);
}

void mapDue(Display* display, std::vector<PendingMap>& pending) {
    auto now = Clock::now();
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        XMapRaised(display, it->window);
        XSync(display, False);
        XSetInputFocus(display, it->window, RevertToPointerRoot, CurrentTime);
        it = pending.erase(it);
    }
    XFlush(display);
}

// Milliseconds until the next window is due, or -1 (wait for events only).
int msUntilNext(const std::vector<PendingMap>& pending) {
    if (pending.empty()) return -1;
    auto next = pending.front().due;
    for (const PendingMap& p : pending)
        if (p.due < next) next = p.due;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

}  // namespace

int main(int argc, char** argv) {
    bool mapsLate = argc > 1;
    auto delay =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(mapsLate ? std::atof(argv[1]) : 0.0));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "holdback_wm: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(noteRedirectRefused);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (redirectRefused) {
        std::fprintf(stderr, "holdback_wm: another window manager is running\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<PendingMap> pending;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == ConfigureRequest) grantConfigure(display, e.xconfigurerequest);
            if (e.type == MapRequest && mapsLate) pending.push_back({e.xmaprequest.window, Clock::now() + delay});
        }
        mapDue(display, pending);
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (poll(&connection, 1, msUntilNext(pending)) < 0) continue;
        if ((connection.revents & (POLLHUP | POLLERR)) != 0) return 0;
    }
}
