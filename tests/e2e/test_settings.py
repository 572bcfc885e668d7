"""Where huelink finds its settings, as an installed program meets it: the
huelink.ini beside the program first, else $XDG_CONFIG_HOME/huelink/ (by
default ~/.config/huelink/), with the comN links in the folder of the file
read; and a program whose own path the system cannot report reads nothing.

Run: PYTHONPATH=tests python3 tests/e2e/test_settings.py --program build/huelink
"""

import os
import sys
import unittest

from rig import field_model, harness

REPORT_LINES = [" Check huelink.ini", " for COM port number and speed", " Check Arduino connection"]


def settings_folder(folder, ini, com1):
    """Makes `folder` (and its parents) with huelink.ini holding `ini` and a
    com1 link to the pty slave `com1`."""
    os.makedirs(folder)
    with open(os.path.join(folder, "huelink.ini"), "wb") as f:
        f.write(ini)
    os.symlink(com1, os.path.join(folder, "com1"))


def scratch(test, prefix):
    folder = harness.temp_folder(prefix)
    test.addCleanup(harness.remove_folder, folder)
    return folder


def config_home(test, ini, com1):
    """A folder for XDG_CONFIG_HOME whose huelink/ holds `ini` and a com1
    link to `com1`."""
    config = scratch(test, "huelink-xdg-")
    settings_folder(os.path.join(config, "huelink"), ini, com1)
    return config


class SettingsPlaceTest(unittest.TestCase):
    def setUp(self):
        self.x = harness.XServer()
        self.addCleanup(self.x.close)
        self.port = harness.PtyPort()
        self.addCleanup(self.port.close)

    def start(self, env, **kwargs):
        program = harness.Program(env, **kwargs)
        self.addCleanup(harness.end_program, self, program)
        win = harness.find_window(self.x, program)
        win.activate()
        return program, win

    def assert_click_arrives(self, win):
        win.wait_for_image(field_model.colour_field(), 60.0, "the whole colour field")
        win.click_at(0, 0)
        self.assertEqual(self.port.wait_messages(1), [b"63,64,253"])

    def assert_report(self, win, first_line):
        win.wait_for_image(field_model.text_screen([first_line] + REPORT_LINES), what="the four report lines")
        self.assertEqual(self.port.data(), b"")

    def test_without_a_file_beside_it_the_users_configuration_folder(self):
        config = config_home(self, b"COM1:9600\n", self.port.slave_path)
        program, win = self.start(self.x.env, ini=None, extra_env={"XDG_CONFIG_HOME": config})
        self.assert_click_arrives(win)
        win.key("q")
        self.assertEqual(program.wait_exit(), 0)

    def test_without_xdg_config_home_the_folder_under_home(self):
        home = scratch(self, "huelink-home-")
        settings_folder(os.path.join(home, ".config", "huelink"), b"COM1:9600\r\n", self.port.slave_path)
        env = {k: v for k, v in self.x.env.items() if k != "XDG_CONFIG_HOME"}
        env["HOME"] = home
        _, win = self.start(env, ini=None)
        self.assert_click_arrives(win)

    def test_the_file_beside_the_program_wins_and_its_folder_holds_the_links(self):
        # The user's folder would open the pty; the file beside the program
        # names port 7, which nothing is, so the report shows.
        config = config_home(self, b"COM1:9600\n", self.port.slave_path)
        _, win = self.start(self.x.env, ini=b"COM7:9600\n", extra_env={"XDG_CONFIG_HOME": config})
        self.assert_report(win, " Error opening COM7:")


# Longer than the 4096 bytes the system reports for a program's own path.
DEEP_PARTS = 20
PART = "d" * 250

# Run by the launcher: builds the deep folder one step at a time below the
# program's fresh folder, moves the program and its settings there, and
# starts it by a relative name. Only relative paths are ever used: an
# absolute one that long is refused.
DEEP_LAUNCHER = r"""
import os, sys
program = sys.argv[1]
os.chdir(os.path.dirname(program))
for _ in range(%d):
    os.mkdir(%r)
    os.rename("huelink-deep", os.path.join(%r, "huelink-deep"))
    for name in ("huelink.ini", "com1"):
        os.rename(name, os.path.join(%r, name))
    os.chdir(%r)
os.execv("./huelink-deep", ["./huelink-deep"])
""" % (DEEP_PARTS, PART, PART, PART, PART)


class UnknownProgramPathTest(unittest.TestCase):
    def test_no_settings_are_read_and_the_title_is_the_started_name(self):
        x = harness.XServer()
        self.addCleanup(x.close)
        port = harness.PtyPort()
        self.addCleanup(port.close)
        # A settings file and a link beside it, and in the user's folder:
        # the program, not knowing where it is, reads neither.
        config = config_home(self, b"COM1:9600\n", port.slave_path)
        program = harness.Program(x.env, name="huelink-deep", ini=b"COM1:9600\n", port=port,
                                  extra_env={"XDG_CONFIG_HOME": config},
                                  launcher=[sys.executable, "-c", DEEP_LAUNCHER])
        self.addCleanup(harness.end_program, self, program)
        win = harness.find_window(x, program, name="huelink-deep")
        win.activate()
        win.wait_for_image(field_model.text_screen([" Error opening "] + REPORT_LINES),
                           what="the report of an empty settings line")
        self.assertEqual(port.data(), b"")
        win.key("q")
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
