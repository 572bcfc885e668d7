"""The window as a user sees it: its title and size, the colour field at every
pixel, what minimising does, and what happens without an X server or with a
video driver that shows nothing."""

import os
import re
import unittest

from rig import field_model as fm
from rig import harness

FIELD_DEADLINE = 60.0  # sanitizer builds draw the field slowly


class WindowTest(unittest.TestCase):
    def test_title_is_file_name_and_client_area_is_fixed(self):
        # The title is the program file's name cut at its last dot; a byte
        # that is not UTF-8 (0xFF here) shows as U+FFFD. The window is found
        # by a pattern (xdotool matches only ASCII), the title then compared.
        for file_name, title, pattern in (("huelink", "huelink", "huelink"),
                                          ("colour.picker.bin", "colour.picker", "colour.picker"),
                                          (os.fsdecode(b"hue\xfflink"), "hue\ufffdlink", "hue.+link")):
            with self.subTest(file_name=file_name):
                s = harness.start(self, name=file_name)
                win = s.window(title=pattern)
                self.assertEqual(win.title(), title)
                harness.assert_fixed_and_centred(self, win)
                self.doCleanups()

    def test_every_field_pixel_matches_the_computation(self):
        s = harness.start(self)
        win = s.window()
        win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")

    def test_minimise_and_restore_keep_field_and_readout(self):
        s = harness.start(self)
        win = s.window()
        win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
        x, y = 300, 100
        text = fm.colour_text(fm.field_colour(x, y))
        win.click_at(x, y)
        shown = fm.field_with_readout(text)
        win.wait_for_image(shown, what="the readout of %s" % text)

        win.minimise()
        harness.wait_until(lambda: not win.mapped(), what="the window to be minimised")
        win.activate()
        harness.wait_until(win.mapped, what="the window to be restored")
        win.wait_for_image(shown, what="field and readout after restoring")
        self.assertEqual(s.port.messages(), [text.encode()])


# What a 16-bit X server (5-6-5) shows of a colour: the program's 8-bit
# channels lose their low bits on the way in (red and blue keep 5, green 6),
# and reading the window back (xwd, then convert) widens each code of its
# TrueColor visual again by repeating its top bits. Anything else shown is
# ours.
def _read_back_5(code):
    return (code << 3) | (code >> 2)


def _read_back_6(code):
    return (code << 2) | (code >> 4)


_SHOWN_AT_16_BITS = (
    bytes(_read_back_5(v >> 3) for v in range(256)),  # red
    bytes(_read_back_6(v >> 2) for v in range(256)),  # green
    bytes(_read_back_5(v >> 3) for v in range(256)),  # blue
)


def at_16_bits(rgb):
    """RGB bytes as a 16-bit X server shows them, read back."""
    out = bytearray(rgb)
    for c in range(3):
        out[c::3] = out[c::3].translate(_SHOWN_AT_16_BITS[c])
    return bytes(out)


class SixteenBitDisplayTest(unittest.TestCase):
    """On a display that is not 24 or 32 bits deep the window's image goes
    through a staging image of the program's own, converted into the
    display's format rectangle by rectangle."""

    def test_field_and_readout_survive_the_conversion(self):
        # At scale 2 the staging image is scaled into blocks of the program's
        # own first, then converted.
        for scale in (1, 2):
            with self.subTest(GDK_SCALE=scale):
                self.field_and_readouts_at(scale)
                self.doCleanups()

    def field_and_readouts_at(self, scale):
        x = harness.XServer(screen="1600x900x16")
        self.addCleanup(x.close)
        pty = harness.PtyPort()
        self.addCleanup(pty.close)
        program = harness.Program(x.env, port=pty, extra_env={"GDK_SCALE": str(scale)})
        self.addCleanup(harness.end_program, self, program)
        win = harness.Session(x, pty, program).window()
        self.assertEqual(win.size(), (640 * scale, 256 * scale))
        win.wait_for_image(at_16_bits(fm.scaled(fm.colour_field(), fm.WIDTH, scale)), FIELD_DEADLINE,
                           "the whole colour field at 16 bits")
        # A pick redraws only the readout's rectangle: its conversion must
        # land where it belongs and leave the rest of the field alone.
        # A long readout, then a short one whose blanks wipe the rest.
        sent = []
        for px, py in ((300, 100), (5, 250)):
            text = fm.colour_text(fm.field_colour(px, py))
            win.click_at(px * scale, py * scale)
            win.wait_for_image(at_16_bits(fm.scaled(fm.field_with_readout(text), fm.WIDTH, scale)),
                               what="the readout of %s at 16 bits" % text)
            sent.append(text.encode())
            self.assertEqual(pty.wait_messages(len(sent)), sent)


class ScaleTest(unittest.TestCase):
    """GDK_SCALE, the whole-number scale an X11 desktop states: each field
    pixel a k x k block, the pointer mapped back to field pixels."""

    def test_gdk_scale_2_shows_the_field_in_2x2_blocks_and_a_click_maps_back(self):
        # A screen the doubled window fits on, frame and all.
        s = harness.start(self, extra_env={"GDK_SCALE": "2"}, screen="1600x900x24")
        win = s.window()
        harness.assert_fixed_and_centred(self, win, (1280, 512), screen=(1600, 900))
        win.wait_for_image(fm.scaled(fm.colour_field(), fm.WIDTH, 2), FIELD_DEADLINE,
                           "the colour field in 2 x 2 blocks")
        # Any window pixel of a block picks the block's field pixel; (0, 0)
        # first, before a readout covers it.
        picks = [((0, 0), (1, 0)), ((300, 100), (601, 201)), ((10, 20), (20, 41)), ((639, 200), (1279, 401))]
        for (x, y), (wx, wy) in picks:
            win.click_at(wx, wy)
        expected = [fm.colour_text(fm.field_colour(x, y)).encode() for (x, y), _ in picks]
        self.assertEqual(s.port.wait_messages(len(picks)), expected)
        last = fm.colour_text(fm.field_colour(639, 200))
        win.wait_for_image(fm.scaled(fm.field_with_readout(last), fm.WIDTH, 2),
                           what="the readout of %s in 2 x 2 blocks" % last)

    def test_without_a_usable_gdk_scale_the_window_is_as_at_scale_1(self):
        for value in (None, "abc", "0", "", "1.5", "-2"):
            with self.subTest(GDK_SCALE=value):
                s = harness.start(self, extra_env=None if value is None else {"GDK_SCALE": value})
                win = s.window()
                harness.assert_fixed_and_centred(self, win)
                win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
                win.click_at(300, 100)
                self.assertEqual(s.port.wait_messages(1), [fm.colour_text(fm.field_colour(300, 100)).encode()])
                self.doCleanups()


def absent_display():
    """A display name no X server answers on."""
    for n in range(1000, 2000):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise RuntimeError("no free display number")


class NoXServerTest(unittest.TestCase):
    def test_no_x_server_says_why_and_exits_1(self):
        program = harness.Program(harness.clean_env({"DISPLAY": absent_display()}))
        self.addCleanup(program.close)
        self.assertEqual(program.wait_exit(), 1)
        err = program.stderr().decode(errors="replace")
        self.assertRegex(err, re.compile(r"\Ahuelink: cannot open a window: \S.*\n\Z"))
        # A display is named, so the words are the system's alone.
        self.assertNotIn("no display found", err)
        self.assertEqual(program.stdout(), b"")

    def test_no_display_named_at_all_says_so_in_plain_words(self):
        # As from a text console or a plain ssh session: neither DISPLAY nor
        # WAYLAND_DISPLAY (clean_env leaves both out).
        program = harness.Program(harness.clean_env())
        self.addCleanup(program.close)
        self.assertEqual(program.wait_exit(), 1)
        err = program.stderr().decode(errors="replace")
        self.assertRegex(err, re.compile(
            r"\Ahuelink: cannot open a window: no display found: DISPLAY and WAYLAND_DISPLAY are not set, so there "
            r"is no desktop to show the window on \(start huelink from the desktop, or over ssh -X\) "
            r"\(SDL: \S[^\n]*\)\n\Z"))
        self.assertEqual(program.stdout(), b"")



class InvisibleDriverTest(unittest.TestCase):
    def test_a_video_driver_that_shows_nothing_counts_as_no_display(self):
        # Asked for in the environment, with an X server there all the same.
        x = harness.XServer()
        self.addCleanup(x.close)
        for driver in ("dummy", "offscreen", "evdev"):
            with self.subTest(driver=driver):
                program = harness.Program(x.env, extra_env={"SDL_VIDEODRIVER": driver})
                self.addCleanup(program.close)
                self.assertEqual(program.wait_exit(), 1)
                err = program.stderr().decode(errors="replace")
                self.assertRegex(err, re.compile(r"\Ahuelink: cannot open a window: \S.*\n\Z"))
                self.assertIn(driver, err)
                self.assertEqual(program.stdout(), b"")

if __name__ == "__main__":
    harness.main()
