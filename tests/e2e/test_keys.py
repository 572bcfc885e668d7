"""How the program ends: any key that queues an entry, the close button and
SIGTERM end it with status 0; the keys that queue nothing (modifiers and
locks alone, the logo and menu keys, F10, Alt+letter) leave it running."""

import signal
import unittest

from rig import field_model as fm
from rig import harness

FIELD_DEADLINE = 60.0


class EndTest(unittest.TestCase):
    def start_drawn(self):
        s = harness.start(self)
        win = s.window()
        win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
        return s, win

    def assert_ended_cleanly(self, s):
        self.assertEqual(s.program.wait_exit(), 0)
        # Nothing is printed at exit.
        self.assertEqual((s.program.stdout(), s.program.stderr()), (b"", b""))

    def test_keys_end_the_program(self):
        for key in ("a", "Return", "F1", "Up"):
            with self.subTest(key=key):
                s, win = self.start_drawn()
                win.key(key)
                self.assert_ended_cleanly(s)
                self.doCleanups()

    def test_keys_of_other_layouts_end_the_program(self):
        # Each layout set once the window is up, as a user switching layouts
        # would: a Cyrillic letter (no code page 437 code) and a dead key
        # (which types nothing by itself) each end the program.
        cases = (("Cyrillic_ef", ["-layout", "us,ru"]),
                 ("dead_acute", ["-layout", "us", "-variant", "intl"]))
        for key, layout in cases:
            with self.subTest(key=key):
                s, win = self.start_drawn()
                s.x.tool("setxkbmap", *layout)
                win.key(key)
                self.assert_ended_cleanly(s)
                self.doCleanups()

    def test_keys_that_queue_nothing_leave_it_running(self):
        # Every key here queues no entry: the modifiers and locks alone, the
        # logo and menu keys, F10, and a letter with the left Alt held.
        keys = ("Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Caps_Lock", "Num_Lock", "Super_L",
                "Super_R", "Menu", "F10", "alt+x")
        for key in keys:
            with self.subTest(key=key):
                s, win = self.start_drawn()
                win.key(key)
                # Two picks after the key: the pass that shows the first one
                # also takes a key, if one was queued, and would end the
                # program before the second one.
                win.click_at(100, 100)
                win.click_at(400, 200)
                self.assertEqual(len(s.port.wait_messages(2)), 2)
                self.assertTrue(s.program.running())
                win.key("a")
                self.assert_ended_cleanly(s)
                self.doCleanups()

    def test_close_button_ends_the_program(self):
        s, win = self.start_drawn()
        s.x.tool("wmctrl", "-c", "huelink")
        self.assert_ended_cleanly(s)

    def test_sigterm_ends_the_program(self):
        s, win = self.start_drawn()
        s.program.signal(signal.SIGTERM)
        self.assert_ended_cleanly(s)


if __name__ == "__main__":
    harness.main()
