"""The command line on Linux: --version, --help, --list-ports and a bad
argument, each answered on the terminal without a display, and without
opening a port; output that cannot be written is an error, not a success.

Run: PYTHONPATH=tests python3 tests/e2e/test_cli.py --program build/huelink
"""

import grp
import os
import re
import shutil
import subprocess
import unittest

from rig import harness

USAGE = b"Usage: huelink [--version | --help | --list-ports]\n"


def project_version():
    """The version in the top-level CMakeLists.txt's project()."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(top) as f:
        return re.search(r"project\(huelink VERSION ([0-9.]+)", f.read()).group(1)


class CommandLineTest(unittest.TestCase):
    def run_program(self, *args, ini=b"COM1:9600\n", files=None, extra_env=None, stdout_fd=None):
        """The program with `args`, without any display; its exit status."""
        program = harness.Program(harness.clean_env(), ini=ini, files=files, extra_env=extra_env, args=args,
                                  stdout_fd=stdout_fd)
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
                            (["--list-ports", "--help"], b"unexpected argument '--help'"),
                            # Control bytes cannot reach the terminal, nor
                            # can bytes that are no UTF-8.
                            (["--x\x1b]0;owned\x07\t"], b"unknown argument '--x?]0;owned??'"),
                            ([b"\xff--list-ports"], b"unknown argument '\xef\xbf\xbd--list-ports'"),
                            (["--help", "\x1b[2J"], b"unexpected argument '?[2J'")):
            with self.subTest(args=args):
                program, status = self.run_program(*args)
                self.assertEqual(status, 2)
                self.assertEqual(program.stderr(), b"huelink: " + named + b"\n" + USAGE)
                self.assertEqual(program.stdout(), b"")

    def test_output_that_cannot_be_written_fails_and_says_why(self):
        full = os.open("/dev/full", os.O_WRONLY)
        self.addCleanup(os.close, full)
        for args, stdout_fd, why in ((["--version"], full, b"No space left on device"),
                                     (["--help"], full, b"No space left on device"),
                                     (["--list-ports"], full, b"No space left on device"),
                                     (["--version"], harness.CLOSED, b"Bad file descriptor")):
            with self.subTest(args=args, stdout=stdout_fd):
                program, status = self.run_program(*args, stdout_fd=stdout_fd)
                self.assertEqual(status, 1)
                self.assertEqual(program.stderr(), b"huelink: cannot write the output: " + why + b"\n")

    def list_ports(self, **kwargs):
        """--list-ports: its status, the port lines and the lines after them."""
        program, status = self.run_program("--list-ports", **kwargs)
        ports, blank, outlook = program.stdout().decode().partition("\n\n")
        if not blank:
            ports, outlook = "", ports
        return program, status, ports.splitlines(), outlook.splitlines()

    def test_list_ports_shows_the_com_links_and_opens_nothing(self):
        port = harness.PtyPort()
        self.addCleanup(port.close)
        files = {"com1": ("symlink", port.slave_path), "com2": ("symlink", "/nonexistent/ttyACM9")}
        before = port.termios()
        program, status, lines, outlook = self.list_ports(files=files)
        self.assertEqual(status, 0)
        folder = program.folder
        self.assertIn("COM1  %s/com1 -> %s" % (folder, port.slave_path), lines)
        self.assertIn("COM2  %s/com2 -> /nonexistent/ttyACM9  (dangling: nothing there, so this port does not open)"
                      % folder, lines)
        # Every line is a port's: COMn or a device a link took the number of.
        for line in lines:
            self.assertRegex(line, r"^(COM[1-9][0-9]*|-)  ")
        # The settings file, its line, and what COM1 would be.
        self.assertEqual(outlook[:2], ['Settings: %s/huelink.ini, first line "COM1:9600"' % folder,
                                       "COM1 at 9600 bit/s: %s/com1 -> %s" % (folder, port.slave_path)])
        # The pty was never opened: its line settings are as they were (an
        # open makes them raw), and nothing was written.
        self.assertEqual(port.termios(), before)
        self.assertEqual(port.data(), b"")

    def test_list_ports_says_which_com_entries_can_never_open(self):
        files = {"com1": ("folder",), "com2": ("fifo",), "com3": b"not a port\n", "com4": ("symlink", "com4"),
                 "com5": ("symlink", "/nonexistent/ttyACM9"), "com6": ("symlink", "com1")}
        program, status, lines, outlook = self.list_ports(ini=b"COM4:9600\n", files=files)
        self.assertEqual(status, 0)
        f = program.folder
        for expected in ("COM1  %s/com1  (a folder: this port does not open)" % f,
                         "COM2  %s/com2  (a named pipe: this port does not open)" % f,
                         "COM3  %s/com3  (a regular file: this port does not open)" % f,
                         "COM4  %s/com4 -> com4  (a link loop: this port does not open)" % f,
                         "COM5  %s/com5 -> /nonexistent/ttyACM9  (dangling: nothing there, so this port does not open)"
                         % f,
                         "COM6  %s/com6 -> com1  (a folder: this port does not open)" % f):
            self.assertIn(expected, lines)
        self.assertEqual(outlook[1], "COM4 at 9600 bit/s: %s/com4 -> com4  (a link loop: this port does not open)" % f)

    def test_list_ports_says_what_the_settings_would_open_or_why_nothing(self):
        cases = (
            (None, ["No settings file: there is no %(f)s/huelink.ini, /nonexistent/huelink-tests/huelink/huelink.ini "
                    "or /etc/huelink/huelink.ini, so no port opens."]),
            (b"COM3;9600\r\n", ['Settings: %(f)s/huelink.ini, first line "COM3;9600"',
                                "That line names no port and speed (COMn:speed, for example COM3:9600), "
                                "so no port opens."]),
            (b"\x1b[2JCOM3:9600\n", ['Settings: %(f)s/huelink.ini, first line "?[2JCOM3:9600"',
                                     "That line names no port and speed (COMn:speed, for example COM3:9600), "
                                     "so no port opens."]),
            (b"COM1:9600\n", ['Settings: %(f)s/huelink.ini, first line "COM1:9600"',
                             "COM1 at 9600 bit/s: %(f)s/com1  (a regular file: this port does not open)"]),
            (b"COM3:0\n", ['Settings: %(f)s/huelink.ini, first line "COM3:0"',
                          "That line's speed 0 is refused: to a serial port it means hang up, so no port opens."]),
            (b"com0040:300\n", ['Settings: %(f)s/huelink.ini, first line "com0040:300"',
                               "COM40 at 300 bit/s: no such device (no com40 in %(f)s, and %(n)d serial devices "
                               "counted), so the port does not open"]),
        )
        counted = sum(1 for name in os.listdir("/dev") if re.fullmatch(r"tty(USB|ACM)[0-9]+", name))
        for ini, expected in cases:
            with self.subTest(ini=ini):
                if os.path.exists("/etc/huelink/huelink.ini") and ini is None:
                    self.skipTest("this machine has /etc/huelink/huelink.ini")
                program, status, _, outlook = self.list_ports(ini=ini, files={"com1": b""})
                self.assertEqual(status, 0)
                self.assertEqual(outlook, [line % {"f": program.folder, "n": counted} for line in expected])

    def test_list_ports_says_a_settings_file_that_is_no_file_stops_the_look_up(self):
        program, status, _, outlook = self.list_ports(ini=None, files={"huelink.ini": ("folder",)})
        self.assertEqual(status, 0)
        self.assertEqual(outlook[0], "Settings not read: %s/huelink.ini is a folder, and it stops the look-up, "
                                     "so no port opens." % program.folder)

    def test_list_ports_names_the_group_that_may_open_a_device(self):
        # As a user who is not root (root may open anything): a pty made the
        # group's, then root's, which no one should be told to join.
        if os.geteuid() != 0:
            self.skipTest("needs root to run the program as another user")
        folder = harness.temp_folder("huelink-perm-")
        self.addCleanup(harness.remove_folder, folder)
        os.chmod(folder, 0o755)
        shutil.copy(harness.PROGRAM, os.path.join(folder, "huelink"))
        with open(os.path.join(folder, "huelink.ini"), "wb") as f:
            f.write(b"COM1:9600\n")
        port = harness.PtyPort()
        self.addCleanup(port.close)
        os.symlink(port.slave_path, os.path.join(folder, "com1"))
        dialout = grp.getgrnam("dialout").gr_gid
        for gid, why in ((dialout, 'only the group dialout may open it; sudo adduser "$USER" dialout, then log in '
                                   'again'),
                         (0, "this user may not open it")):
            with self.subTest(gid=gid):
                os.chown(port.slave_path, 0, gid)
                os.chmod(port.slave_path, 0o660)
                done = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                       os.path.join(folder, "huelink"), "--list-ports"],
                                      env=harness.clean_env(), stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = done.stdout.decode().splitlines()
                self.assertIn("COM1 at 9600 bit/s: %s/com1 -> %s  (permission denied: %s)"
                              % (folder, port.slave_path, why), lines)
                # Once for the whole list, and only for a group to join.
                once = [line for line in lines if line.startswith("This user may not open the serial ports yet")]
                if gid == 0:
                    self.assertEqual(once, [])
                else:
                    self.assertEqual(once, ["This user may not open the serial ports yet: only the group dialout "
                                            "may, and this user is not in it. Join it once, then log out and in "
                                            'again: sudo adduser "$USER" dialout'])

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
