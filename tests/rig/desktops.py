"""The desktops users run, each on an X server of its own: the window managers
Debian runs headless (openbox, xfwm4, mutter in X11 mode, kwin_x11, i3) on
Xvfb, Xvfb with no window manager, and weston with Xwayland (weston's X11 back-end
nested in an Xvfb of its own, the X server for X programs started by weston).

    d = desktops.start(test, "mutter")   # an X server with that desktop on it
    d.x                                  # an X server as harness.XServer gives one
    d.focus(win)                         # the keyboard to the window, as a user gives it
    d.close_window(win)                  # the desktop's close button (or its own command)

Each desktop runs in a session of its own (a D-Bus session where it needs one)
and is ended as a whole, with every process it started. Its settings and
run-time folders are fresh and temporary, so nothing of the machine's user
steers it.
"""

import os
import re
import signal
import subprocess
import time

from rig import harness

__all__ = ["DESKTOPS", "Desktop", "start"]

# Each: the command (formatted with the desktop's folder), extra environment,
# how its window is closed by hand, and where its close button is.
# "button": the close button's centre as (from the frame's right edge, from
# its top edge), in pixels, found on each one's default theme.
_I3_CONFIG = "# i3 config file (v4)\nfont pango:monospace 8\n"

DESKTOPS = {
    "openbox": dict(command=["openbox", "--sm-disable"], close=("button", 12, 10)),
    "xfwm4": dict(command=["dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"],
                  close=("button", 16, 15)),
    "mutter": dict(command=["dbus-run-session", "--", "mutter", "--x11", "--sm-disable"],
                   close=("button", 18, 18)),
    # Without a GPU, KWin's OpenGL compositing would run in software: off.
    "kwin_x11": dict(command=["dbus-run-session", "--", "kwin_x11"], env={"KWIN_COMPOSE": "N"},
                     close=("button", 20, 20)),
    # i3 draws no buttons: its own command closes the window as its key would.
    "i3": dict(command=["i3", "-c", "{folder}/i3.conf"], close=("command", "i3-msg", "kill")),
    "none": dict(command=None, close=None),
    # Weston's frame window holds its shadow too, around the title bar.
    "weston-xwayland": dict(command=None, close=("button", 53, 45)),
}


class _XServerOf:
    """An X server someone else started (Xwayland under weston), with the
    interface harness.XServer gives: display, env, tool()."""

    def __init__(self, display):
        self.display = display
        self.env = harness.clean_env({"DISPLAY": display})

    def tool(self, *args, timeout=20, check=True):
        return harness.run(list(args), self.env, timeout=timeout, check=check)

    def close(self):
        pass


class Desktop:
    def __init__(self, name, screen="1024x768x24"):
        self.name = name
        self.recipe = DESKTOPS[name]
        self.folder = harness.temp_folder("huelink-desktop-")
        self._procs = []
        self.xvfb = self.outer = None
        try:
            if name == "weston-xwayland":
                self.x = self._weston(screen)
            else:
                self.xvfb = harness.XServer(window_manager=False, screen=screen)
                self.x = self.xvfb
                if self.recipe["command"]:
                    self._window_manager()
        except BaseException:
            self.close()
            raise

    def _session_env(self, base, extra=None):
        """`base` with the desktop's own settings and run-time folders, fresh."""
        env = dict(base)
        for sub in ("config", "data", "cache", "runtime"):
            os.makedirs(os.path.join(self.folder, sub), mode=0o700, exist_ok=True)
        env.update({"XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
                    "XDG_DATA_HOME": os.path.join(self.folder, "data"),
                    "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
                    "XDG_RUNTIME_DIR": os.path.join(self.folder, "runtime"),
                    # No accessibility bus: it would outlive the session.
                    "NO_AT_BRIDGE": "1", "GTK_A11Y": "none"})
        env.update(extra or {})
        return env

    def _start(self, args, env, log):
        with open(os.path.join(self.folder, log), "wb") as err:
            proc = harness.track(subprocess.Popen(
                args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=err, start_new_session=True))
        self._procs.append(proc)
        return proc

    def log(self, name):
        try:
            with open(os.path.join(self.folder, name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def _window_manager(self):
        with open(os.path.join(self.folder, "i3.conf"), "w") as f:
            f.write(_I3_CONFIG)
        args = [a.format(folder=self.folder) for a in self.recipe["command"]]
        proc = self._start(args, self._session_env(self.x.env, self.recipe.get("env")), "wm.log")

        # Ready once it names itself on the root window: EWMH's check window,
        # carrying the manager's name, which each of these sets once it has
        # the screen (windows mapped before then it takes over as it starts).
        def named():
            if proc.poll() is not None:
                raise AssertionError("%s exited (%s): %s" % (self.name, proc.returncode, self.log("wm.log")))
            out = self.x.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout.decode()
            m = re.search(r"window id # (0x[0-9a-f]+)", out)
            if not m:
                return None
            name = self.x.tool("xprop", "-id", m.group(1), "_NET_WM_NAME", check=False).stdout.decode()
            return "=" in name
        harness.wait_until(named, what="%s to start" % self.name)

    def _weston(self, screen):
        """Weston on its X11 back-end, its output a window on an Xvfb of its
        own (`outer`), with Xwayland for X programs. The back-end gives
        weston a seat with a pointer and a keyboard, which Xwayland needs for
        the input that tools send it."""
        width, height = screen.split("x")[:2]
        # A margin beside weston's output window, so that the pointer can
        # come into it from outside: weston takes pointer motion only after
        # the pointer has entered its window.
        outer = "%dx%dx24" % (int(width) + 64, int(height) + 64)
        self.xvfb = self.outer = harness.XServer(window_manager=False, screen=outer)
        env = self._session_env(self.outer.env)
        log = os.path.join(self.folder, "weston.log")
        # No panel (its launchers would take stray clicks) and no lock screen.
        config = os.path.join(self.folder, "weston.ini")
        with open(config, "w") as f:
            f.write("[shell]\npanel-position=none\nlocking=false\n")
        # Pixman draws each window pixel as it is, which the tests read back.
        self.weston = self._start(["weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland", "--width=" + width,
                                   "--height=" + height, "--socket=wayland-huelink", "--idle-time=0", "--config=" + config,
                                   "--log=" + log], env, "weston.stderr")
        self.wayland_env = dict(env, WAYLAND_DISPLAY="wayland-huelink")
        del self.wayland_env["DISPLAY"]

        def listening():
            if self.weston.poll() is not None:
                raise AssertionError("weston exited: %s %s" % (self.log("weston.log"), self.log("weston.stderr")))
            m = re.search(r"xserver listening on display (:\d+)", self.log("weston.log"))
            return m and m.group(1)
        x = _XServerOf(harness.wait_until(listening, what="weston's X server"))
        harness.wait_until(lambda: b"Weston Compositor" in self.outer.tool("xwininfo", "-root", "-tree").stdout,
                           what="weston's output window")
        self.outer.tool("xdotool", "mousemove", str(int(width) + 32), str(int(height) + 32))
        # In, at a corner: weston draws the pointer into its output, and
        # there it covers no window.
        self.outer.tool("xdotool", "mousemove", "2", "2")
        # Weston starts Xwayland on the first connection; its window manager
        # is ready once the check window is there.
        harness.wait_until(lambda: b"window id" in x.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                          check=False, timeout=60).stdout,
                           timeout=60, what="Xwayland and weston's window manager")
        return x

    def focus(self, win):
        """Gives `win` the keyboard as its user would: through the window
        manager; with none, by setting the input focus; under weston, whose
        window manager takes no activation requests, by a click on the title
        bar."""
        if self.name == "none":
            self.x.tool("xdotool", "windowfocus", "--sync", win.id)
        elif self.name == "weston-xwayland":
            fx, fy, fw, _ = self.frame(win)
            title = self.recipe["close"][2]  # the close button's row is the title bar's
            self.x.tool("xdotool", "mousemove", str(fx + fw // 2), str(fy + title), "click", "1")
        else:
            win.activate()
            return
        harness.wait_until(lambda: self.x.tool("xdotool", "getwindowfocus").stdout.strip() == win.id.encode(),
                           what="the window to have the keyboard")
        win._settle()

    def frame(self, win):
        """The frame's outer rectangle (x, y, width, height) from the window's
        position and _NET_FRAME_EXTENTS, or from the frame window when the
        window manager states no extents."""
        x, y = win.position()
        w, h = win.size()
        extents = win.prop("_NET_FRAME_EXTENTS")
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", extents)
        if m:
            left, right, top, bottom = (int(v) for v in m.groups())
        else:
            tree = self.x.tool("xwininfo", "-id", win.id, "-tree").stdout.decode()
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
            info = self.x.tool("xwininfo", "-id", parent).stdout.decode()
            fx = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
            fy = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
            fw = int(re.search(r"Width:\s+(\d+)", info).group(1))
            fh = int(re.search(r"Height:\s+(\d+)", info).group(1))
            return fx, fy, fw, fh
        return x - left, y - top, w + left + right, h + top + bottom

    def close_window(self, win):
        """Closes the window as its user would: a real click on the close
        button (the pointer moved there through the X server), or where the
        desktop draws none, its own command. False when there is no way."""
        how = self.recipe["close"]
        if how is None:
            return False
        if how[0] == "command":
            self.x.tool(*how[1:])
            return True
        fx, fy, fw, _ = self.frame(win)
        self.x.tool("xdotool", "mousemove", str(fx + fw - how[1]), str(fy + how[2]))
        # A themed button lights up under the pointer before it takes a
        # click, and some take the press and the release as two steps: a
        # hand's pace, not a tool's.
        time.sleep(0.3)
        self.x.tool("xdotool", "mousedown", "1")
        time.sleep(0.1)
        self.x.tool("xdotool", "mouseup", "1")
        return True

    def close(self):
        # The session as a whole: D-Bus and everything it activated.
        # (Its leader may have ended and left the rest running.)
        for proc in self._procs:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for proc in self._procs:
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait(5)
            harness.stop_process(proc)
        self._procs = []
        if self.xvfb:
            self.xvfb.close()
        harness.remove_folder(self.folder)


def start(test, name, screen="1024x768x24"):
    """The desktop `name` (a key of DESKTOPS) for `test`, torn down by its cleanups."""
    d = Desktop(name, screen)
    test.addCleanup(d.close)
    return d
