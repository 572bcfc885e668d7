"""The window under each desktop users run, as one table: openbox, xfwm4,
mutter in X11 mode, kwin_x11, i3, no window manager at all, and weston with
Xwayland. Under each: the window at its fixed size on a TrueColor visual,
every field pixel exact,
two picks sent and shown, a key ending it with 0; then a second run closed by
a real click on the desktop's close button (i3's own command, as it draws
none), also with 0."""

import os
import unittest

from rig import desktops
from rig import field_model as fm
from rig import harness

FIELD_DEADLINE = 60.0  # sanitizer builds draw the field slowly


class DesktopsTest(unittest.TestCase):
    def test_core_path_under_each_desktop(self):
        for name in os.environ.get("HUELINK_DESKTOPS", " ".join(desktops.DESKTOPS)).split():
            with self.subTest(desktop=name):
                d = desktops.start(self, name)
                self.picks_and_a_key(d)
                self.close_button(d)
                self.doCleanups()

    def run_program(self, d):
        port = harness.PtyPort()
        self.addCleanup(port.close)
        program = harness.Program(d.x.env, port=port)
        self.addCleanup(harness.end_program, self, program)
        win = harness.find_window(d.x, program)
        d.focus(win)
        return port, program, win

    def picks_and_a_key(self, d):
        port, program, win = self.run_program(d)
        self.assert_fixed_and_centred(d, win)
        # On a DirectColor visual mutter draws the frame black.
        self.assertEqual(win.info()["Visual Class"], "TrueColor")
        win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
        sent = []
        for x, y in ((300, 100), (5, 250)):
            text = fm.colour_text(fm.field_colour(x, y))
            win.click_at(x, y)
            sent.append(text.encode())
            self.assertEqual(port.wait_messages(len(sent)), sent)
            win.wait_for_image(fm.field_with_readout(text), what="the readout of %s" % text)
        win.key("a")
        self.assertEqual(program.wait_exit(), 0, program.stderr())

    def assert_fixed_and_centred(self, d, win, size=(640, 256), screen=(1024, 768)):
        """The client area `size`, asked for as the only size, and the frame
        (whatever its title bar's height) centred on the screen."""
        self.assertEqual(win.size(), size)
        hints = win.prop("WM_NORMAL_HINTS")
        self.assertRegex(hints, r"minimum size: %d by %d" % size)
        self.assertRegex(hints, r"maximum size: %d by %d" % size)
        fx, fy, fw, fh = d.frame(win)
        self.assertLessEqual(abs(fx + fw // 2 - screen[0] // 2), 40, (fx, fy, fw, fh))
        self.assertLessEqual(abs(fy + fh // 2 - screen[1] // 2), 40, (fx, fy, fw, fh))

    def close_button(self, d):
        port, program, win = self.run_program(d)
        if not d.close_window(win):
            return  # no window manager: nothing draws a close button
        self.assertEqual(program.wait_exit(), 0, program.stderr())
        self.assertEqual(port.messages(), [])


if __name__ == "__main__":
    harness.main()
