"""Picking a colour with the mouse: the readout in the font's glyphs and the
message on the port, once per press, for held presses and quick clicks alike.

"Once" is seen on the port: after the press under test, a second pick at
another point must bring exactly one more message. The program handles the
mouse in order, pass by pass, so any extra pick from the first press would
have arrived before the second pick's message."""

import time
import unittest

from rig import field_model as fm
from rig import harness

FIELD_DEADLINE = 60.0


def text_at(x, y):
    return fm.colour_text(fm.field_colour(x, y))


class PickTest(unittest.TestCase):
    def setUp(self):
        self.s = harness.start(self)
        self.win = self.s.window()
        self.win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")

    def pick_once_more(self, x, y, before):
        """Clicks at (x, y) and checks that exactly one more message, its
        colour, arrives after the `before` messages."""
        self.win.click_at(x, y)
        messages = self.s.port.wait_messages(len(before) + 1)
        self.assertEqual(messages, before + [text_at(x, y).encode()])

    def test_click_top_left_shows_readout_in_font_glyphs(self):
        self.win.click_at(0, 0)
        self.assertEqual(self.s.port.wait_messages(1), [b"63,64,253"])
        # Cells 1-9 hold the glyphs of 63,64,253, cells 10-12 are blank, the
        # rest of the window is still the field.
        shown = self.win.wait_for_image(fm.field_with_readout("63,64,253"),
                                        what="the readout 63,64,253")
        readout = shown.crop(0, 0, 96, 8)
        self.assertTrue(set(readout[i:i + 3] for i in range(0, len(readout), 3))
                        <= {b"\xff\xff\xff", b"\x00\x00\x00"})
        self.assertEqual(shown.crop(72, 0, 24, 8), bytes(24 * 8 * 3))
        self.assertEqual(self.s.port.data(), b"63,64,253\n")

    def test_holding_the_button_picks_once(self):
        x, y = 200, 150
        self.win.move(x, y)
        self.win.press()
        self.assertEqual(self.s.port.wait_messages(1), [text_at(x, y).encode()])
        self.win.wait_for_image(fm.field_with_readout(text_at(x, y)), what="the readout")
        # Hold on across several passes: they must not pick again.
        time.sleep(0.5)
        self.win.release()
        self.pick_once_more(500, 40, [text_at(x, y).encode()])

    def test_quick_press_and_release_picks_once(self):
        # A click sent as press-and-release at once, and an ordinary short
        # click, both fall between two polls most of the time.
        for how, hold in (("xdotool click", None), ("press held 30 ms", 0.03)):
            with self.subTest(how):
                before = self.s.port.messages()
                x, y = (123, 45) if hold is None else (321, 67)
                self.win.click_at(x, y, hold=hold)
                after = self.s.port.wait_messages(len(before) + 1)
                self.assertEqual(after, before + [text_at(x, y).encode()])
                self.win.wait_for_image(fm.field_with_readout(text_at(x, y)), what="the readout")
                self.pick_once_more(600, 200, after)

    def test_twenty_quick_clicks_give_twenty_readouts(self):
        # Points all over the field (outside the readout's corner), with
        # colour texts of different lengths, so that every readout must wipe
        # the longer one before it; the bottom row gives 0,0,0.
        points = [(17 + 31 * k, 9 + (53 * k) % 246) for k in range(18)] + [(36, 9), (5, 255)]
        self.assertEqual((text_at(36, 9), text_at(5, 255)), ("101,28,237", "0,0,0"))
        for k, (x, y) in enumerate(points):
            text = text_at(x, y)
            self.win.click_at(x, y)
            self.s.port.wait_messages(k + 1)
            self.assertEqual(self.s.port.messages()[k], text.encode(), "click %d at %s" % (k, (x, y)))
            self.win.wait_for_image(fm.field_with_readout(text),
                                    what="click %d at %s: readout %s" % (k, (x, y), text))
        self.assertEqual(self.s.port.messages(), [text_at(x, y).encode() for x, y in points])


if __name__ == "__main__":
    harness.main()
