"""The command line on Linux: --version, --help, --list-ports and a bad
argument, each answered on the terminal without a display, and without
opening a port.

Run: PYTHONPATH=tests python3 tests/e2e/test_cli.py --program build/huelink
"""

import os
import re
import unittest

from rig import harness

USAGE = b"Usage: huelink [--version | --help | --list-ports]\n"


def project_version():
    """The version in the top-level CMakeLists.txt's project()."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(top) as f:
        return re.search(r"project\(huelink VERSION ([0-9.]+)", f.read()).group(1)


class CommandLineTest(unittest.TestCase):
    def run_program(self, *args, ini=b"COM1:9600\n", files=None, extra_env=None):
        """The program with `args`, without any display; its exit status."""
        program = harness.Program(harness.clean_env(), ini=ini, files=files, extra_env=extra_env, args=args)
        self.addCleanup(program.close)
        status = program.wait_exit()
        self.assertEqual(program.sanitizer_report(), "")
        return program, status

    def test_version(self):
        program, status = self.run_program("--version")
        self.assertEqual(status, 0)
        self.assertEqual(program.stdout(), b"huelink %s\n" % project_version().encode())
        self.assertEqual(program.stderr(), b"")

    def test_help_fits_one_screen(self):
        program, status = self.run_program("--help")
        self.assertEqual(status, 0)
        out = program.stdout()
        self.assertTrue(out.startswith(USAGE), out)
        self.assertLess(out.count(b"\n"), 24)
        for needed in (b"huelink.ini", b"$XDG_CONFIG_HOME/huelink/huelink.ini", b"~/.config/huelink/huelink.ini",
                       b"/etc/huelink/huelink.ini", b"comN", b"/dev/ttyACM", b"--list-ports"):
            self.assertIn(needed, out)
        self.assertEqual(program.stderr(), b"")

    def test_a_bad_argument_is_named_with_the_usage_and_status_2(self):
        for args, named in ((["--bogus"], b"unknown argument '--bogus'"), (["-h"], b"unknown argument '-h'"),
                            ([""], b"unknown argument ''"), (["--version", "now"], b"unexpected argument 'now'"),
                            (["--list-ports", "--help"], b"unexpected argument '--help'")):
            with self.subTest(args=args):
                program, status = self.run_program(*args)
                self.assertEqual(status, 2)
                self.assertEqual(program.stderr(), b"huelink: " + named + b"\n" + USAGE)
                self.assertEqual(program.stdout(), b"")

    def test_list_ports_shows_the_com_links_and_opens_nothing(self):
        port = harness.PtyPort()
        self.addCleanup(port.close)
        files = {"com1": ("symlink", port.slave_path), "com2": ("symlink", "/nonexistent/ttyACM9")}
        before = port.termios()
        program, status = self.run_program("--list-ports", files=files)
        self.assertEqual(status, 0)
        lines = program.stdout().decode().splitlines()
        folder = program.folder
        self.assertIn("COM1  %s/com1 -> %s" % (folder, port.slave_path), lines)
        self.assertIn("COM2  %s/com2 -> /nonexistent/ttyACM9  (dangling: nothing there, so this port does not open)"
                      % folder, lines)
        # Every line is a port's: COMn or a device a link took the number of.
        for line in lines:
            self.assertRegex(line, r"^(COM[1-9][0-9]*|-)  ")
        # The pty was never opened: its line settings are as they were (an
        # open makes them raw), and nothing was written.
        self.assertEqual(port.termios(), before)
        self.assertEqual(port.data(), b"")

    def test_list_ports_uses_the_settings_folder_the_program_would_read(self):
        port = harness.PtyPort()
        self.addCleanup(port.close)
        config = harness.temp_folder("huelink-xdg-")
        self.addCleanup(harness.remove_folder, config)
        os.mkdir(os.path.join(config, "huelink"))
        with open(os.path.join(config, "huelink", "huelink.ini"), "wb") as f:
            f.write(b"COM1:9600\n")
        os.symlink(port.slave_path, os.path.join(config, "huelink", "com1"))
        program, status = self.run_program("--list-ports", ini=None, extra_env={"XDG_CONFIG_HOME": config})
        self.assertEqual(status, 0)
        self.assertIn("COM1  %s/huelink/com1 -> %s" % (config, port.slave_path), program.stdout().decode())


if __name__ == "__main__":
    harness.main()
