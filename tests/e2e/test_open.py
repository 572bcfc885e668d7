"""The port's open where the system or the names around it are out of the
ordinary. A system without termios2 (qemu's user-mode emulator, WSL1: here a
library of the tests' own, termios2_missing.c, preloaded into the program)
opens the standard speeds through plain termios and says why any other speed
cannot be set; an open that a stop and continue of the program interrupts is
tried again; as root, a port that another program has marked for exclusive
use counts as held, and keeps its mark; and what standard error says of
names from outside (the program's folder, the device) reaches the terminal
without a control character in it.

Run: PYTHONPATH=tests python3 tests/e2e/test_open.py --program build/huelink \\
         --termios2-missing build/tests/libtermios2_missing.so
"""

import argparse
import fcntl
import os
import signal
import struct
import sys
import termios
import time
import unittest

from rig import field_model, harness
from rig.blocking_device import BlockingDevice
import test_link
from test_link import REPORT_LINES, LinkSession

TERMIOS2_MISSING = os.environ.get("HUELINK_TERMIOS2_MISSING", "")

# What standard error says (test_link's phrases; its test case itself is not
# imported, or this file would run it too).
READ, NOT_THE_FORM = test_link.LinkTest.READ, test_link.LinkTest.NOT_THE_FORM

FIELD_DEADLINE = 60.0  # sanitizer builds draw the field slowly
QUICK_END = 5.0

# Whether a tty carries an exclusive mark (TIOCEXCL); Python's termios module
# does not name it: _IOR('T', 0x40, int).
TIOCGEXCL = 0x80045440


def said(program):
    """The lines the program wrote on standard error that are its own."""
    return tuple(line[len("huelink: "):] for line in program.stderr().decode(errors="replace").splitlines()
                 if line.startswith("huelink: "))


def wait_report(win, first_line):
    want = field_model.text_screen([first_line] + REPORT_LINES)
    win.wait_for_image(want, what="the four report lines")


def started(test, ini, files, extra_env=None):
    """An X server with openbox and the program in a fresh folder with `ini`
    and `files`; returns the program and its window, found and activated."""
    x = harness.XServer()
    test.addCleanup(x.close)
    program = harness.Program(x.env, ini=ini, files=files, extra_env=extra_env)
    test.addCleanup(harness.end_program, test, program)
    win = harness.find_window(x, program)
    win.activate()
    return program, win


class NoTermios2Test(unittest.TestCase):
    def start(self, ini, port):
        """The program on `port` (a PtyPort) on a system without termios2."""
        if not TERMIOS2_MISSING:
            self.fail("no termios2_missing library: pass --termios2-missing PATH")
        asan = os.environ.get("ASAN_OPTIONS", "")
        env = {"LD_PRELOAD": TERMIOS2_MISSING,
               # An address-sanitizer build wants its runtime first among the
               # libraries; the library before it only fails four ioctls.
               "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}
        return started(self, ini, {"com3": ("symlink", port.slave_path)}, env)

    def new_port(self):
        port = harness.PtyPort()
        self.addCleanup(port.close)
        return port

    def test_a_standard_speed_opens_through_plain_termios_and_sends(self):
        for ini, speed in ((b"COM3:9600\n", termios.B9600), (b"COM3:\n", termios.B300),
                           (b"COM3:115200\n", termios.B115200)):
            with self.subTest(ini=ini):
                port = self.new_port()
                program, win = self.start(ini, port)
                win.wait_for_image(field_model.colour_field(), FIELD_DEADLINE, "the whole colour field")
                iflag, oflag, cflag, lflag, ispeed, ospeed, _ = port.termios()
                self.assertEqual((ispeed, ospeed), (speed, speed))
                self.assertEqual(cflag & termios.CSIZE, termios.CS8)
                self.assertFalse(cflag & (termios.PARENB | termios.CSTOPB | termios.CRTSCTS))
                self.assertTrue(cflag & termios.CLOCAL)
                self.assertFalse(iflag & (termios.IXON | termios.IXOFF | termios.ICRNL | termios.ISTRIP))
                self.assertFalse(oflag & termios.OPOST)
                self.assertFalse(lflag & (termios.ECHO | termios.ICANON))
                win.click_at(0, 0)
                self.assertEqual(port.wait_messages(1), [b"63,64,253"])
                win.key("q")
                self.assertEqual(program.wait_exit(), 0)
                self.assertEqual(program.stderr(), b"")
                self.doCleanups()

    def test_a_speed_that_needs_termios2_is_refused_and_says_why(self):
        port = self.new_port()
        before = port.termios()
        program, win = self.start(b"COM3:250000\n", port)
        wait_report(win, " Error opening COM3:")
        folder = program.folder
        self.assertEqual(said(program), (
            READ % folder,
            "cannot open %s/com3: 250000 bit/s is not a standard speed, and this system can set no other "
            "(it lacks termios2)" % folder))
        self.assertEqual(port.termios(), before)  # nothing of the settings was changed
        win.key("q")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(port.data(), b"")


def process_state(pid):
    """The state letter of /proc/PID/stat: "T" while stopped."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


class InterruptedOpenTest(unittest.TestCase):
    def start_on_blocking_port(self):
        device = BlockingDevice()
        self.addCleanup(device.close)
        program, win = started(self, b"COM3:9600\n", {"com3": ("symlink", device.path)})
        folder = program.folder
        return device, program, win, " Error opening COM3:", (READ % folder,
                                                               "cannot open %s/com3: not a serial port" % folder)

    def start_on_blocking_settings(self):
        # $XDG_CONFIG_HOME/huelink/huelink.ini on a file system that hangs.
        # Its line names no port, so that what it says shows it was read.
        device = BlockingDevice(name="huelink.ini", mount_name="huelink", content=b"LPT1:9600\n")
        self.addCleanup(device.close)
        program, win = started(self, None, {}, {"XDG_CONFIG_HOME": device.folder})
        return device, program, win, " Error opening LPT1:", (READ % device.mountpoint,
                                                               NOT_THE_FORM + "it does not begin with COM")

    def test_an_open_that_a_stop_and_continue_interrupts_is_tried_again(self):
        # The open blocks in the kernel (a FUSE file of the rig's own);
        # stopping the program (Ctrl-Z, SIGSTOP) and continuing it fails that
        # open with EINTR, which is no reason to give up the port, nor to
        # take the settings file for an empty one. Once the file opens after
        # all, the program goes on with it (neither is a port: the report
        # says why).
        for name, start in (("the port", InterruptedOpenTest.start_on_blocking_port),
                            ("huelink.ini", InterruptedOpenTest.start_on_blocking_settings)):
            with self.subTest(name):
                device, program, win, first_line, why = start(self)
                device.wait_opening()
                program.signal(signal.SIGSTOP)
                harness.wait_until(lambda: process_state(program.pid) == "T", what="the program to stop")
                program.signal(signal.SIGCONT)
                device.wait_opening(2)  # tried again, and held again
                self.assertTrue(program.running())
                self.assertEqual(program.stderr(), b"")
                device.let_open()
                wait_report(win, first_line)
                self.assertEqual(said(program), why)
                win.key("q")
                self.assertEqual(program.wait_exit(), 0)
                self.doCleanups()


def exclusive_mark(fd):
    return struct.unpack("i", fcntl.ioctl(fd, TIOCGEXCL, struct.pack("i", 0)))[0]


class ExclusiveMarkTest(unittest.TestCase):
    def test_as_root_a_port_another_program_marked_for_itself_is_held_and_keeps_its_mark(self):
        # The kernel lets root open past another program's exclusive mark
        # (TIOCEXCL: screen, a serial monitor, a virtual board); taking the
        # port would also clear that mark at the close.
        if os.geteuid() != 0:
            self.skipTest("only root opens past another program's exclusive mark")
        port = harness.PtyPort()
        self.addCleanup(port.close)
        holder = os.open(port.slave_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, holder)
        fcntl.ioctl(holder, termios.TIOCEXCL)
        before = port.termios()
        s = LinkSession(self, b"COM3:9600\n", port.slave_path, port)
        win = s.window()
        wait_report(win, " Error opening COM3:")
        folder = s.program.folder
        self.assertEqual(said(s.program), (READ % folder, "cannot open %s/com3: held by another program"
                                           % folder))
        self.assertEqual(port.termios(), before)  # not taken: its settings as the holder left them
        win.key("q")
        self.assertEqual(s.program.wait_exit(), 0)
        self.assertEqual(exclusive_mark(holder), 1, "the holder's exclusive mark was cleared")


# A folder name that would command a terminal if shown as it is: clear the
# screen (ESC [2J), set the window's title (OSC ... BEL), a C1 control as
# UTF-8 (CSI, U+009B) and as a lone byte (0x9B, which some terminals take as
# CSI too), then CR LF and a forged line of the program's own.
HOSTILE = "a\x1b[2J\x1b]0;owned\x07\x9b\udc9b\r\nhuelink: forged"


def shown(path):
    """`path` as the program shows text from outside: invalid UTF-8 as U+FFFD,
    every control character (C0, DEL, C1) as "?"."""
    text = os.fsencode(path).decode("utf-8", errors="replace")
    return "".join("?" if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F else c for c in text)


class PrintableTest(unittest.TestCase):
    def test_names_from_outside_reach_standard_error_without_control_characters(self):
        # (name, huelink.ini, files, the two lines given the folder as shown)
        cases = (
            ("settings read, the port's device not there", b"COM3:9600\n", {"com3": ("symlink", "no-such-device")},
             lambda d: (READ % d, "cannot open %s/com3: no such device" % d)),
            ("no settings file", None, {},
             lambda d: ("no huelink.ini found in %s, /nonexistent/huelink-tests/huelink, /etc/huelink" % d,
                        NOT_THE_FORM + "it is empty")),
        )
        for name, ini, files, lines in cases:
            with self.subTest(name):
                x = harness.XServer()
                self.addCleanup(x.close)
                program = harness.Program(x.env, ini=ini, files=files, subfolder=HOSTILE)
                self.addCleanup(harness.end_program, self, program)
                win = harness.find_window(x, program)
                win.activate()
                wait_report(win, " Error opening COM3:" if ini else " Error opening ")
                raw = program.stderr()
                try:
                    err = raw.decode("utf-8")
                except UnicodeDecodeError:
                    self.fail("standard error is not well-formed UTF-8: %r" % raw)
                self.assertFalse([c for c in err if c != "\n" and (ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F)],
                                 "control characters on standard error: %r" % err)
                self.assertEqual(err, "".join("huelink: %s\n" % line
                                              for line in lines(shown(os.path.dirname(program.path)))))
                win.key("q")
                self.assertEqual(program.wait_exit(), 0)
                self.doCleanups()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--termios2-missing")
    args, rest = parser.parse_known_args()
    if args.termios2_missing:
        TERMIOS2_MISSING = os.path.abspath(args.termios2_missing)
    sys.argv = [sys.argv[0]] + rest
    harness.main()
