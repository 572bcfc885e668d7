"""Start-up whatever the window manager does with the window: one that never
shows it, and one that shows it late. Either way the port opens and the field
is drawn without waiting for the window, and the program ends on SIGTERM (or,
once the window is shown, on a key) with status 0.

The window manager is holdback_wm (built beside the program from
holdback_wm.cpp): it takes the root window's substructure redirection, so
the program's request to map its window goes to it, and it maps the window
late or never.

Run: PYTHONPATH=tests python3 tests/e2e/test_startup.py --program build/huelink \\
         --holdback-wm build/tests/holdback_wm
"""

import argparse
import os
import subprocess
import sys
import termios
import unittest

from rig import field_model as fm
from rig import harness

HOLDBACK_WM = os.environ.get("HUELINK_HOLDBACK_WM", "")

FIELD_DEADLINE = 60.0  # sanitizer builds draw the field slowly
LATE = 3.0  # seconds the late window manager waits before it maps a window


class HoldbackTest(unittest.TestCase):
    def start(self, map_after=None):
        """An X server with holdback_wm (mapping after `map_after` seconds,
        or never), a pty port and the program."""
        if not HOLDBACK_WM:
            self.skipTest("no holdback_wm: pass --holdback-wm PATH")
        self.x = harness.XServer(window_manager=False)
        self.addCleanup(self.x.close)
        args = [HOLDBACK_WM] + ([str(map_after)] if map_after is not None else [])
        wm = harness.track(subprocess.Popen(args, env=self.x.env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, start_new_session=True))
        self.addCleanup(harness.stop_process, wm)
        self.addCleanup(wm.stdout.close)
        self.assertEqual(wm.stdout.readline(), b"ready\n", "holdback_wm did not start")
        self.port = harness.PtyPort()
        self.addCleanup(self.port.close)
        self.program = harness.Program(self.x.env, port=self.port)
        self.addCleanup(harness.end_program, self, self.program)

    def wait_port_open(self):
        """Waits until the program has given the port its line settings (the
        speed is set with all the rest); checks a few of them."""
        def opened():
            if not self.program.running():
                raise harness.ProgramEnded("the program ended (status %s); stderr: %r"
                                           % (self.program.proc.returncode, self.program.stderr()))
            return self.port.termios()[5] == termios.B9600
        harness.wait_until(opened, what="the port to be opened at 9600 bit/s")
        iflag, oflag, cflag, lflag = self.port.termios()[:4]
        self.assertEqual(cflag & termios.CSIZE, termios.CS8)
        self.assertFalse(oflag & termios.OPOST)
        self.assertFalse(lflag & (termios.ECHO | termios.ICANON))

    def program_windows(self):
        out = self.x.tool("xdotool", "search", "--name", "^huelink$", check=False).stdout.split()
        return [harness.Window(self.x, wid.decode(), self.program) for wid in out]

    def test_a_window_never_shown_holds_nothing_back_and_sigterm_ends_it(self):
        self.start()
        self.wait_port_open()
        windows = harness.wait_until(self.program_windows, what="the program's window to exist")
        self.assertEqual([w.info().get("Map State") for w in windows], ["IsUnMapped"])

        self.program.signal()  # SIGTERM
        self.assertEqual(self.program.wait_exit(), 0)
        self.assertEqual((self.program.stdout(), self.program.stderr()), (b"", b""))

    def test_a_window_shown_late_shows_the_field_and_a_click_picks(self):
        self.start(map_after=LATE)
        self.wait_port_open()
        win = harness.find_window(self.x, self.program)
        # holdback_wm gives a window the focus as it maps it.
        harness.wait_until(lambda: self.x.tool("xdotool", "getwindowfocus").stdout.strip()
                           == win.id.encode(), what="the window to have the focus")
        win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")

        x, y = 200, 60
        text = fm.colour_text(fm.field_colour(x, y))
        win.click_at(x, y)
        self.assertEqual(self.port.wait_messages(1), [text.encode()])
        win.wait_for_image(fm.field_with_readout(text), what="the readout of %s" % text)
        win.key("a")
        self.assertEqual(self.program.wait_exit(), 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--holdback-wm")
    args, rest = parser.parse_known_args()
    if args.holdback_wm:
        HOLDBACK_WM = os.path.abspath(args.holdback_wm)
    sys.argv = [sys.argv[0]] + rest
    harness.main()
