"""The screen saver while the window shows: the desktop's (a stand-in for
org.freedesktop.ScreenSaver on a session bus of the test's own) is asked,
under the program's name and what it is doing, to hold off, and let go at
the end; the X server's own saver, with a time-out of a second, never comes
on while the program runs, and does once it has ended."""

import ctypes
import ctypes.util
import os
import subprocess
import threading
import unittest

from rig import harness

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.join(HERE, "screen_saver_standin.py")
# The stand-in needs python3-dbus and python3-gi, which the system's Python has.
SYSTEM_PYTHON = "/usr/bin/python3"


class _SaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong), ("eventMask", ctypes.c_ulong)]


SAVER_ON = 1  # the extension's ScreenSaverOn


class XSaver:
    """The X server's saver as another client sees it (the screen-saver
    extension's query)."""

    def __init__(self, display):
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xss = ctypes.CDLL(ctypes.util.find_library("Xss"))
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_SaverInfo)]
        self.display = self.xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot connect to " + display)

    def info(self):
        info = _SaverInfo()
        if not self.xss.XScreenSaverQueryInfo(self.display, self.xlib.XDefaultRootWindow(self.display),
                                              ctypes.byref(info)):
            raise RuntimeError("no screen-saver extension")
        return info

    def close(self):
        self.xlib.XCloseDisplay(self.display)


class SessionBus:
    """A D-Bus session bus of the test's own (dbus-daemon)."""

    def __init__(self):
        self.daemon = harness.track(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True))
        self.address = self.daemon.stdout.readline().decode().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon gave no address")

    def close(self):
        harness.stop_process(self.daemon)
        self.daemon.stdout.close()


class StandIn:
    """The stand-in screen saver on `bus`; calls() gives the lines it wrote."""

    def __init__(self, bus):
        self.proc = harness.track(subprocess.Popen(
            [SYSTEM_PYTHON, STANDIN], env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            start_new_session=True))
        if self.proc.stdout.readline() != b"ready\n":
            raise RuntimeError("the stand-in screen saver did not start")
        self._lines, self._lock = [], threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self._lines.append(line.decode().rstrip("\n").split("\t"))

    def calls(self):
        with self._lock:
            return list(self._lines)

    def close(self):
        harness.stop_process(self.proc)
        self._reader.join(5)
        self.proc.stdout.close()


class ScreenSaverTest(unittest.TestCase):
    def start(self, with_desktop_saver):
        x = harness.XServer()
        self.addCleanup(x.close)
        # The X server's saver comes on after a second without input.
        x.tool("xset", "s", "1", "0")
        self.saver = XSaver(x.display)
        self.addCleanup(self.saver.close)
        bus = SessionBus()
        self.addCleanup(bus.close)
        self.standin = None
        if with_desktop_saver:
            self.standin = StandIn(bus)
            self.addCleanup(self.standin.close)
        port = harness.PtyPort()
        self.addCleanup(port.close)
        program = harness.Program(x.env, port=port, extra_env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        self.addCleanup(harness.end_program, self, program)
        return harness.Session(x, port, program)

    def assert_x_saver_held_off(self):
        # Two time-outs without input, and the saver still off.
        info = harness.wait_until(lambda: (lambda i: i if i.idle >= 2500 else None)(self.saver.info()),
                                  what="2.5 s without input")
        self.assertNotEqual(info.state, SAVER_ON, "the X server's saver came on while the program ran")

    def assert_x_saver_back(self):
        harness.wait_until(lambda: self.saver.info().state == SAVER_ON,
                           what="the X server's saver to come on again after the program")

    def test_the_desktop_saver_is_inhibited_by_name_and_released_and_the_x_saver_too(self):
        s = self.start(with_desktop_saver=True)
        win = s.window()
        calls = harness.wait_until(lambda: [c for c in self.standin.calls() if c[0] == "Inhibit"],
                                   what="an Inhibit call")
        self.assertEqual(calls[0][1:3], ["huelink", "Sending colours to a board"])
        self.assert_x_saver_held_off()
        win.key("a")
        self.assertEqual(s.program.wait_exit(), 0)
        self.assertIn(["UnInhibit", calls[0][3]], self.standin.calls())
        self.assertEqual(len([c for c in self.standin.calls() if c[0] == "Inhibit"]), 1)
        self.assert_x_saver_back()

    def test_without_a_desktop_saver_the_x_saver_is_held_off_and_restored(self):
        s = self.start(with_desktop_saver=False)
        win = s.window()
        self.assert_x_saver_held_off()
        win.key("a")
        self.assertEqual(s.program.wait_exit(), 0)
        self.assert_x_saver_back()


if __name__ == "__main__":
    harness.main()
