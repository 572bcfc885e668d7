"""The window as the desktop's task bar, dock and window list see it: its
class, which ties it to the desktop entry, and its icon, which is the one
drawn from the colour field.

    python3 test_desktop.py --program PATH/huelink --make-icon PATH/huelink_make_icon
"""

import argparse
import os
import re
import sys
import unittest

from rig import harness
from rig.png import png_image

MAKE_ICON = ""
DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                             "huelink.desktop")


def startup_wm_class():
    with open(DESKTOP_ENTRY) as f:
        match = re.search(r"(?m)^StartupWMClass=(.+)$", f.read())
    if not match:
        raise AssertionError("the desktop entry names no StartupWMClass")
    return match.group(1)


def window_class(window):
    """WM_CLASS as (instance, class)."""
    out = window.prop("WM_CLASS")
    match = re.fullmatch(r'WM_CLASS\(STRING\) = "(.*)", "(.*)"\n', out)
    if not match:
        raise AssertionError("no WM_CLASS on the window: %r" % out)
    return match.groups()


def window_icons(window):
    """The images of the window's _NET_WM_ICON, each (width, height, ARGB
    values top row first)."""
    out = window.x.tool("xprop", "-id", window.id, "-notype", "-f", "_NET_WM_ICON", "32c",
                        "_NET_WM_ICON").stdout.decode()
    match = re.fullmatch(r"_NET_WM_ICON = ([0-9, ]+)\n", out)
    if not match:
        raise AssertionError("no icon on the window: %r" % out[:200])
    values = [int(v) for v in match.group(1).split(",")]
    icons = []
    while values:
        width, height = values[:2]
        icons.append((width, height, values[2:2 + width * height]))
        values = values[2 + width * height:]
    return icons


def drawn_icon(test, size):
    """The icon make-icon draws at `size`, as ARGB values top row first."""
    folder = harness.temp_folder("huelink-icon-")
    test.addCleanup(harness.remove_folder, folder)
    path = os.path.join(folder, "icon.png")
    harness.run([MAKE_ICON, str(size), path])
    with open(path, "rb") as f:
        width, height, rows = png_image(f.read())
    test.assertEqual((width, height), (size, size))
    return [a << 24 | r << 16 | g << 8 | b
            for row in rows for r, g, b, a in zip(row[0::4], row[1::4], row[2::4], row[3::4])]


class DesktopTest(unittest.TestCase):
    def test_class_is_the_desktop_entrys_whatever_the_file_is_called(self):
        for name, title in (("huelink", "huelink"), ("colour.picker.bin", "colour.picker")):
            with self.subTest(file_name=name):
                s = harness.start(self, name=name)
                win = s.window(title=title, activate=False)
                self.assertEqual(window_class(win), (startup_wm_class(), startup_wm_class()))
                self.doCleanups()

    def test_icon_is_the_one_drawn_from_the_field(self):
        s = harness.start(self)
        icons = window_icons(s.window(activate=False))
        self.assertTrue(icons, "the window has no icon")
        for width, height, pixels in icons:
            with self.subTest(size=(width, height)):
                self.assertEqual(width, height)
                expected = drawn_icon(self, width)
                differing = [i for i, (shown, drawn) in enumerate(zip(pixels, expected)) if shown != drawn]
                self.assertEqual(differing[:8], [], "%d pixels differ" % len(differing))
                self.assertEqual(len(pixels), len(expected))


def main():
    global MAKE_ICON
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--make-icon", required=True)
    args, rest = parser.parse_known_args()
    MAKE_ICON = os.path.abspath(args.make_icon)
    sys.argv = [sys.argv[0]] + rest
    harness.main()


if __name__ == "__main__":
    main()
