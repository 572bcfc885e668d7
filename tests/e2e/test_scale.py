"""The scale a desktop asks for, from each place desktops publish it: the X
settings of a settings manager (xsettingsd, as GNOME's and Xfce's daemons
publish them), Xft.dpi in the X resources (xrdb), GDK_SCALE, nothing; and a
scale too large for the screen, which the window never outgrows. Each as the
window's size, its field in exact k x k blocks, and picks at block corners."""

import os
import subprocess
import unittest

from rig import field_model as fm
from rig import harness

FIELD_DEADLINE = 60.0  # sanitizer builds draw the field slowly

# GNOME and Xfce at 200 %: Gdk/WindowScalingFactor 2 and Xft/DPI 192 in
# 1024ths. At 100 % the same, with 1 and 96.
SETTINGS_200 = "Gdk/WindowScalingFactor 2\nXft/DPI 196608\n"
SETTINGS_100 = "Gdk/WindowScalingFactor 1\nXft/DPI 98304\n"


def publish_settings(test, x, settings):
    """Runs xsettingsd on `x` with `settings` (its configuration lines), and
    waits until they can be read back."""
    folder = harness.temp_folder("huelink-xsettings-")
    test.addCleanup(harness.remove_folder, folder)
    config = os.path.join(folder, "xsettingsd.conf")
    with open(config, "w") as f:
        f.write(settings)
    daemon = harness.track(subprocess.Popen(["xsettingsd", "-c", config], env=x.env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            start_new_session=True))
    test.addCleanup(harness.stop_process, daemon)
    first = settings.split()[0]
    harness.wait_until(lambda: first in x.tool("dump_xsettings", check=False).stdout.decode(),
                       what="xsettingsd to publish its settings")


class DesktopScaleTest(unittest.TestCase):
    def test_each_source_gives_its_scale_in_exact_blocks(self):
        cases = [
            # (what, settings, resources, GDK_SCALE, screen, scale)
            ("X settings at 200 % with Xft.dpi 192", SETTINGS_200, "Xft.dpi: 192\n", None, "1600x900x24", 2),
            ("Xft.dpi 192 alone", None, "Xft.dpi:\t192\n", None, "1600x900x24", 2),
            ("Xft.dpi 144, 150 %", None, "Xft.dpi: 144\n", None, "1600x900x24", 2),
            ("Xft.dpi 120, 125 %", None, "Xft.dpi: 120\n", None, "1600x900x24", 1),
            ("X settings at 100 % over Xft.dpi 192", SETTINGS_100, "Xft.dpi: 192\n", None, "1600x900x24", 1),
            ("GDK_SCALE=1 over the X settings at 200 %", SETTINGS_200, None, "1", "1600x900x24", 1),
            ("GDK_SCALE=2 over Xft.dpi 96", None, "Xft.dpi: 96\n", "2", "1600x900x24", 2),
            ("a GDK_SCALE that says nothing, then the X settings", SETTINGS_200, None, "abc", "1600x900x24", 2),
            ("nothing published", None, None, None, "1600x900x24", 1),
            # Too large for the screen: the largest scale that fits.
            ("GDK_SCALE=2 on 1024 x 768", None, None, "2", "1024x768x24", 1),
            ("the X settings at 200 % on 1024 x 768", SETTINGS_200, None, None, "1024x768x24", 1),
            ("GDK_SCALE=3 on 1600 x 900", None, None, "3", "1600x900x24", 2),
        ]
        for what, settings, resources, gdk_scale, screen, k in cases:
            with self.subTest(what):
                self.window_at(settings, resources, gdk_scale, screen, k)
                self.doCleanups()

    def window_at(self, settings, resources, gdk_scale, screen, k):
        x = harness.XServer(screen=screen)
        self.addCleanup(x.close)
        if settings:
            publish_settings(self, x, settings)
        if resources:
            harness.run(["xrdb", "-merge"], x.env, input=resources.encode())
        port = harness.PtyPort()
        self.addCleanup(port.close)
        program = harness.Program(x.env, port=port, extra_env={"GDK_SCALE": gdk_scale} if gdk_scale else None)
        self.addCleanup(harness.end_program, self, program)
        win = harness.Session(x, port, program).window()
        width, height = (int(v) for v in screen.split("x")[:2])
        harness.assert_fixed_and_centred(self, win, (640 * k, 256 * k), screen=(width, height))
        win.wait_for_image(fm.scaled(fm.colour_field(), fm.WIDTH, k), FIELD_DEADLINE,
                           "the colour field in %d x %d blocks" % (k, k))
        # The first and the last screen pixel of a block pick its field pixel.
        picks = [((0, 0), (0, 0)), ((300, 100), (300 * k + k - 1, 100 * k + k - 1)),
                 ((639, 200), (639 * k + k - 1, 200 * k))]
        for _, (wx, wy) in picks:
            win.click_at(wx, wy)
        expected = [fm.colour_text(fm.field_colour(px, py)).encode() for (px, py), _ in picks]
        self.assertEqual(port.wait_messages(len(picks)), expected)
        last = fm.colour_text(fm.field_colour(639, 200))
        win.wait_for_image(fm.scaled(fm.field_with_readout(last), fm.WIDTH, k),
                           what="the readout of %s in %d x %d blocks" % (last, k, k))



class MonitorTest(unittest.TestCase):
    """A screen the X server describes as monitors (RandR monitor objects, as
    for two screens side by side on one output, or a split large screen): the
    window is centred on the monitor that holds the pointer, else on the
    primary one, never across the seam; and the scale fits that monitor."""

    def test_centred_on_the_pointers_monitor_else_the_primary(self):
        # Two monitors of 1024 x 768 side by side, the right one primary; and
        # a strip below them that no monitor covers.
        cases = [
            # (what, pointer, GDK_SCALE, the monitor's x, the window's size)
            ("pointer on the left monitor", (300, 300), None, 0, (640, 256)),
            ("pointer on the right monitor", (1800, 100), None, 1024, (640, 256)),
            ("pointer on no monitor: the primary", (500, 850), None, 1024, (640, 256)),
            # 1280 px would fit the screen's 2048, not the monitor's 1024.
            ("GDK_SCALE=2 fits the monitor", (300, 300), "2", 0, (640, 256)),
        ]
        for what, pointer, gdk_scale, monitor_x, size in cases:
            with self.subTest(what):
                x = harness.XServer(screen="2048x900x24")
                self.addCleanup(x.close)
                # The output goes to the left monitor, which replaces the
                # one the server made for it (the whole screen).
                x.tool("xrandr", "--setmonitor", "left", "1024/270x768/200+0+0", "screen")
                x.tool("xrandr", "--setmonitor", "*right", "1024/270x768/200+1024+0", "none")
                x.tool("xdotool", "mousemove", str(pointer[0]), str(pointer[1]))
                port = harness.PtyPort()
                self.addCleanup(port.close)
                program = harness.Program(x.env, port=port,
                                          extra_env={"GDK_SCALE": gdk_scale} if gdk_scale else None)
                self.addCleanup(harness.end_program, self, program)
                win = harness.find_window(x, program)
                self.assertEqual(win.size(), size)
                wx, wy = win.position()
                self.assertLessEqual(abs(wx + size[0] // 2 - (monitor_x + 512)), 40, (wx, wy))
                self.assertLessEqual(abs(wy + size[1] // 2 - 384), 40, (wx, wy))
                self.doCleanups()


if __name__ == "__main__":
    harness.main()
