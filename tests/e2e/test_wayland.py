"""The window on SDL's Wayland driver (SDL_VIDEODRIVER=wayland, as some
users and sessions export it), under weston: weston's X11 back-end nested in
an Xvfb, so that its output is read back from that X server and input is sent
through it as a user's would arrive. The field shows exactly, a click picks,
a key ends it with 0; a window that gets no image to draw in ends the run
with status 1 and the reason, instead of holding the port unseen."""

import os
import re
import time
import unittest

from rig import desktops
from rig import field_model as fm
from rig import harness

FIELD_DEADLINE = 60.0  # sanitizer builds draw the field slowly


def find_field(image, expected):
    """Where the image `expected` (RGB bytes, fm.WIDTH wide) stands whole in
    the screenshot `image`: its top-left corner, or None."""
    row = expected[:fm.WIDTH * 3]
    start = 0
    while True:
        at = image.data.find(row, start)
        if at < 0:
            return None
        start = at + 1
        if at % 3:
            continue
        x, y = (at // 3) % image.width, (at // 3) // image.width
        if x + fm.WIDTH <= image.width and y + fm.HEIGHT <= image.height and \
                image.crop(x, y, fm.WIDTH, fm.HEIGHT) == expected:
            return x, y


def wayland_env(extra):
    """The program's environment on SDL's Wayland driver, plus `extra`. In a
    sanitizer build without the leak check at exit: what stays allocated
    then is the Wayland stack's (libdecor, fontconfig, and Mesa's drivers,
    unloaded by then, so that no suppression can name them)."""
    env = {"SDL_VIDEODRIVER": "wayland"}
    opts = os.environ.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (opts + ":" if opts else "") + "detect_leaks=0"
    env.update(extra)
    return env


class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.desktop = desktops.start(self, "weston-xwayland")
        self.outer = self.desktop.outer

    def screen(self):
        """The outer X server's screen: weston's output, as shown."""
        xwd = self.outer.tool("xwd", "-silent", "-root").stdout
        return harness.parse_ppm(harness.run(["/usr/bin/convert", "xwd:-", "ppm:-"], self.outer.env,
                                             input=xwd).stdout)

    def wait_shown(self, expected, program, what):
        def shown():
            if not program.running():
                raise harness.ProgramEnded("the program ended (status %s); stderr: %r"
                                           % (program.proc.returncode, program.stderr()))
            return find_field(self.screen(), expected)
        return harness.wait_until(shown, FIELD_DEADLINE, what)

    def test_field_shown_a_click_picks_and_a_key_ends_it(self):
        port = harness.PtyPort()
        self.addCleanup(port.close)
        program = harness.Program(self.desktop.wayland_env, port=port, extra_env=wayland_env({}))
        self.addCleanup(harness.end_program, self, program)
        x0, y0 = self.wait_shown(fm.colour_field(), program, "the colour field on weston's output")
        # Into the window, and a pass later the press (see harness.PRESS_SPACING).
        # Weston gives the keyboard to the new window by itself.
        x, y = 300, 100
        text = fm.colour_text(fm.field_colour(x, y))
        self.outer.tool("xdotool", "mousemove", str(x0 + x), str(y0 + y))
        time.sleep(harness.PRESS_SPACING)
        self.outer.tool("xdotool", "click", "1")
        self.assertEqual(port.wait_messages(1), [text.encode()])
        # Weston draws the pointer into its output: away from the field.
        self.outer.tool("xdotool", "mousemove", "2", "2")
        self.assertEqual(self.wait_shown(fm.field_with_readout(text), program, "the readout of " + text), (x0, y0))
        self.outer.tool("xdotool", "key", "a")
        self.assertEqual(program.wait_exit(), 0, program.stderr())

    def test_a_window_without_an_image_ends_with_1_and_the_reason(self):
        # SDL takes its framebuffer setting from the environment over the
        # program's: software framebuffers only, which its Wayland driver has none of.
        port = harness.PtyPort()
        self.addCleanup(port.close)
        program = harness.Program(self.desktop.wayland_env, port=port,
                                  extra_env=wayland_env({"SDL_FRAMEBUFFER_ACCELERATION": "0"}))
        self.addCleanup(program.close)
        self.assertEqual(program.wait_exit(), 1)
        err = program.stderr().decode(errors="replace")
        self.assertRegex(err, re.compile(r"\Ahuelink: cannot open a window: SDL gives the window no image to draw in"
                                         r"(: \S.*)?\n\Z"))


if __name__ == "__main__":
    harness.main()
