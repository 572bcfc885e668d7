"""Tests of the receiver sketch on the virtual board, as a host meets them:
the board runs huelink-receiver.elf, the test opens its pseudo-terminal like a
serial port (raw, 8N1, speed set with termios) and watches the LED changes the
board prints.

An LED line only ever reports a change, so "this line changed nothing" is
shown by sending a known line after it: the next change printed must be that
one. Every wait has a deadline; nothing waits a fixed time for a result.

    python3 board_test.py --board PATH/virtual-board --firmware PATH/huelink-receiver.elf \\
        --common-anode-firmware PATH/huelink-receiver-common-anode.elf
"""

import argparse
import os
import queue
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

BOARD = FIRMWARE = COMMON_ANODE_FIRMWARE = ""
DEADLINE = 30.0

SPEEDS = {4800: termios.B4800, 9600: termios.B9600, 19200: termios.B19200,
          38400: termios.B38400, 115200: termios.B115200}


# What the LED shows when the sketch starts: red, green and blue, then dark.
DARK = (0, 0, 0)
START_UP = [(255, 0, 0), (0, 255, 0), (0, 0, 255), DARK]


class Board:
    """A running virtual-board; led() gives the next LED change it prints.
    start_up holds the changes of the sketch's start at power-on, which
    come before anything a host sends (as many as `start_up` expects)."""

    def __init__(self, test, *options, firmware=None, start_up=START_UP):
        self.stderr_file = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([BOARD, firmware or FIRMWARE, *options], stdout=subprocess.PIPE,
                                     stderr=self.stderr_file, stdin=subprocess.DEVNULL)
        test.addCleanup(self.close)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.port_path = self.line("the port's path")
        self.start_up = [self.led() for _ in start_up]

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put((time.monotonic(), raw.decode().rstrip("\n")))
        self.lines.put((time.monotonic(), None))

    def timed_line(self, what, timeout=DEADLINE):
        """The next line the board prints and when it arrived (monotonic)."""
        try:
            arrived, text = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("timed out waiting for %s; stderr: %r"
                                 % (what, self.stderr())) from None
        if text is None:
            raise AssertionError("the board ended (%s) while waiting for %s; stderr: %r"
                                 % (self.proc.wait(), what, self.stderr()))
        return arrived, text

    def line(self, what, timeout=DEADLINE):
        return self.timed_line(what, timeout)[1]

    def led(self, timeout=DEADLINE):
        return tuple(int(v) for v in self.line("an LED change", timeout).split(","))

    def pending(self):
        """The lines printed so far and not yet taken, without waiting."""
        taken = []
        while not self.lines.empty():
            taken.append(self.lines.get_nowait()[1])
        return taken

    def changes_until(self, colour):
        """The LED changes printed up to and including `colour`, so that one
        unexpected change fails one case and not every case after it."""
        changes = [self.led()]
        while changes[-1] != colour:
            changes.append(self.led())
        return changes

    def wait_for_mismatch(self, host_speed):
        """Waits for the board to report bytes lost to a host at host_speed.
        The board judges bytes when it reads them, so a host must not change
        its speed again before then."""
        report = "speed mismatch: the host sends at %d bit/s" % host_speed
        deadline = time.monotonic() + DEADLINE
        while report not in self.stderr():
            if time.monotonic() > deadline:
                raise AssertionError("no report of %r; stderr: %r" % (report, self.stderr()))
            time.sleep(0.02)

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode(errors="replace")

    def stop(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)
        return self.proc.wait(DEADLINE)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.stderr_file.close()


class HostPort:
    """The board's port opened as a host opens a serial port."""

    def __init__(self, test, path, speed=9600):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        test.addCleanup(self.close)
        self.set_speed(speed)

    def set_speed(self, speed):
        iflag, oflag, cflag, lflag, _, _, cc = termios.tcgetattr(self.fd)
        cflag = (cflag & ~(termios.CSIZE | termios.PARENB | termios.CSTOPB)) \
            | termios.CS8 | termios.CREAD | termios.CLOCAL
        termios.tcsetattr(self.fd, termios.TCSANOW,
                          [0, 0, cflag, 0, SPEEDS[speed], SPEEDS[speed], cc])

    def send(self, data):
        os.write(self.fd, data)
        termios.tcdrain(self.fd)

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def marker(n):
    """A valid line and its colour, distinct for each n and from the cases."""
    colour = (200, 100 + n, 50)
    return b"%d,%d,%d\n" % colour, colour


class ReceiverLines(unittest.TestCase):
    def setUp(self):
        self.board = Board(self)
        self.port = HostPort(self, self.board.port_path)

    def test_the_led_flashes_red_green_blue_at_start_then_goes_dark(self):
        self.assertEqual(self.board.start_up, START_UP)

    def test_valid_lines_set_the_led(self):
        # Levels 0 and 255 are switched pins rather than PWM in the Arduino
        # core, so both ends and the middle are all worth a case. A carriage
        # return before the line feed, as terminals send it, is allowed, also
        # after the longest line.
        cases = [b"63,64,253", b"7,7,7", b"255,255,255", b"255,0,128", b"1,254,7",
                 b"0,255,0", b"9,99,199", b"12,34,56\r", b"254,254,254\r", b"0,0,0"]
        for line in cases:
            with self.subTest(line=line):
                self.port.send(line + b"\n")
                expected = tuple(int(v) for v in line.rstrip(b"\r").split(b","))
                self.assertEqual(self.board.led(), expected)

    def test_lines_split_across_writes_arrive_whole(self):
        for part in (b"12,", b"34", b",56\n"):
            self.port.send(part)
        self.assertEqual(self.board.led(), (12, 34, 56))

    def test_invalid_lines_change_nothing(self):
        cases = {
            "carriage return first": b"\r1,2,3",
            "carriage return inside": b"1,2\r,3",
            "two carriage returns": b"1,2,3\r\r",
            "carriage return alone": b"1,2,3\r" + b"4,5,6\r",
            "leading blank": b" 1,2,3",
            "blank inside": b"1, 2,3",
            "trailing blank": b"1,2,3 ",
            "plus sign": b"+1,2,3",
            "minus sign": b"1,-2,3",
            "empty field": b"1,,3",
            "empty first field": b",2,3",
            "empty last field": b"1,2,",
            "two fields": b"1,2",
            "fourth field": b"1,2,3,4",
            "256": b"1,2,256",
            "999": b"999,2,3",
            "four digits": b"1,0002,3",
            "letters": b"a,b,c",
            "hex": b"0x1,2,3",
            "empty line": b"",
            "semicolons": b"1;2;3",
            "NUL byte": b"1,2\x003",
            "over-long": b"1,2,3" + b"0" * 40,
            # The buffer fills with commas; a sketch that started afresh at
            # the overflow, with or without the byte that overflowed, would
            # take the tail for a line of its own.
            "over-long with a valid tail": b"," * 11 + b"4,5,6",
            "over-long with a valid tail after one more byte": b"," * 12 + b"4,5,6",
            "over-long by one": b"255,255,2555",
            "over-long by one with a carriage return": b"255,255,2555\r",
        }
        for n, (name, line) in enumerate(cases.items()):
            with self.subTest(name):
                valid, colour = marker(n)
                self.port.send(line + b"\n" + valid)
                self.assertEqual(self.board.changes_until(colour), [colour])

    def test_a_line_written_just_before_the_host_closes_arrives(self):
        # As when huelink sends a pick and a key ends it at once.
        self.port.send(b"31,32,33\n")
        self.port.close()
        self.assertEqual(self.board.led(), (31, 32, 33))
        again = HostPort(self, self.board.port_path)
        again.send(b"34,35,36\n")
        self.assertEqual(self.board.led(), (34, 35, 36))

    def test_a_burst_of_lines_arrives_complete(self):
        # Longer than the UART's and the sketch's buffers together: nothing
        # may be lost while the board drains it at the line's own pace.
        lines = [(i, 255 - i, i // 2) for i in range(120)]
        self.port.send(b"".join(b"%d,%d,%d\n" % c for c in lines))
        self.assertEqual([self.board.led() for _ in lines], lines)


class Speed(unittest.TestCase):
    def test_a_wrong_speed_changes_nothing(self):
        for n, speed in enumerate((4800, 19200, 38400, 115200)):
            with self.subTest(speed=speed):
                board = Board(self)
                port = HostPort(self, board.port_path, speed)
                port.send(b"10,20,30\n")
                board.wait_for_mismatch(speed)
                port.set_speed(9600)
                valid, colour = marker(n)
                port.send(valid)
                self.assertEqual(board.led(), colour)

    def test_the_speed_is_checked_for_every_write(self):
        board = Board(self)
        port = HostPort(self, board.port_path)
        port.send(b"1,2,3\n")
        self.assertEqual(board.led(), (1, 2, 3))
        port.set_speed(19200)
        port.send(b"4,5,6\n")
        board.wait_for_mismatch(19200)
        port.set_speed(9600)
        port.send(b"7,8,9\n")
        self.assertEqual(board.led(), (7, 8, 9))


class ResetOnOpen(unittest.TestCase):
    BOOT_MS = 2000

    def test_opening_the_port_resets_the_board_and_loses_early_bytes(self):
        board = Board(self, "--reset-on-open=%d" % self.BOOT_MS)
        first = HostPort(self, board.port_path)
        # The open restarts the board that has just started: its LED is
        # dark already, so the next change is the start-up flash.
        self.assertEqual([board.led() for _ in START_UP], START_UP)
        self.send_until_shown(board, first, (5, 6, 7))
        first.close()

        second = HostPort(self, board.port_path)
        self.assertEqual(board.led(), DARK, "a reset leaves the LED dark")
        # Sent at once, well inside the boot time: the bootloader eats it.
        second.send(b"11,12,13\n")
        self.assertEqual([board.led() for _ in START_UP], START_UP, "the sketch starts again")
        self.send_until_shown(board, second, (21, 22, 23))

    def test_without_the_option_opening_keeps_the_state(self):
        board = Board(self)
        first = HostPort(self, board.port_path)
        first.send(b"5,6,7\n")
        self.assertEqual(board.led(), (5, 6, 7))
        first.close()
        second = HostPort(self, board.port_path)
        second.send(b"8,9,10\n")
        self.assertEqual(board.led(), (8, 9, 10))

    @staticmethod
    def send_until_shown(board, port, colour):
        """Repeats a line until the board has booted and shows it; the first
        change printed must be that colour."""
        line = b"%d,%d,%d\n" % colour
        deadline = time.monotonic() + DEADLINE
        while True:
            port.send(line)
            try:
                shown = board.led(timeout=0.2)
                break
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
        assert shown == colour, "first change %r, expected %r" % (shown, colour)


class CutFirstLine(unittest.TestCase):
    """Opening the port restarts a real board, and bytes that arrive while its
    bootloader runs are lost: the first line the sketch receives may be the
    tail of a line, such as "3,64,253" of "63,64,253", valid but of the wrong
    colour. Here the tail arrives while the sketch's start-up flash runs, as
    it does on a board whose bootloader ate the line's start."""

    BOOT_MS = 200
    TAIL = (3, 64, 253)

    def restarted(self):
        """A board just restarted by the open, its flash begun; returns the
        board and the port."""
        board = Board(self, "--reset-on-open=%d" % self.BOOT_MS)
        port = HostPort(self, board.port_path)
        self.assertEqual(board.led(), START_UP[0], "the flash after the restart")
        return board, port

    def test_a_line_received_during_the_start_up_is_not_shown(self):
        cases = {
            "the tail and its line feed": (b"3,64,253\n", b""),
            "the tail, its line feed after the flash": (b"3,64,", b"253\n"),
        }
        for n, (name, (during, after)) in enumerate(cases.items()):
            with self.subTest(name):
                board, port = self.restarted()
                port.send(during)
                self.assertEqual([board.led() for _ in START_UP[1:]], START_UP[1:])
                valid, colour = marker(n)
                port.send(after + valid)
                self.assertEqual(board.changes_until(colour), [colour])
                self.doCleanups()

    def test_lines_during_the_start_up_are_dropped_and_those_after_it_shown(self):
        board, port = self.restarted()
        port.send(b"3,64,253\n10,20,30\n")
        self.assertEqual([board.led() for _ in START_UP[1:]], START_UP[1:])
        port.send(b"40,50,60\n")
        self.assertEqual(board.changes_until((40, 50, 60)), [(40, 50, 60)])

    def test_a_burst_during_the_start_up_leaves_no_merged_line(self):
        # More than the sketch's receive buffer of 64 bytes, all within the
        # flash. A sketch that did not read meanwhile would keep its first 63
        # bytes and lose the rest: it would then show the whole lines among
        # them (1,2,3), and the "5" that the buffer's end cut from 55,55,55
        # would run into the next line sent, 0,9,9, as 50,9,9.
        head = b"1,2,3\n" * 10 + b"7\n"
        burst = head + b"55,55,55\n" * 8
        self.assertEqual(burst[63 - 1:63], b"5")
        cases = {
            "ending with a line feed": (burst, b""),
            # Its last line cut by the end of the flash: the rest of it,
            # sent after, is dropped up to its line feed.
            "ending inside a line": (burst + b"12,3", b"4,56\n"),
        }
        for name, (during, after) in cases.items():
            with self.subTest(name):
                board, port = self.restarted()
                port.send(during)
                self.assertEqual([board.led() for _ in START_UP[1:]], START_UP[1:])
                port.send(after + b"0,9,9\n")
                self.assertEqual(board.changes_until((0, 9, 9)), [(0, 9, 9)])
                self.doCleanups()


class CommonAnode(unittest.TestCase):
    """The sketch with CommonAnode set: a pin lights its colour by going low,
    so the board's pins show every level inverted, dark included."""

    @staticmethod
    def inverted(colour):
        return tuple(255 - level for level in colour)

    def test_levels_are_inverted_from_the_start(self):
        if not COMMON_ANODE_FIRMWARE:
            self.fail("needs --common-anode-firmware")
        board = Board(self, firmware=COMMON_ANODE_FIRMWARE)
        self.assertEqual(board.start_up, [self.inverted(c) for c in START_UP])
        port = HostPort(self, board.port_path)
        for colour in ((63, 64, 253), (0, 0, 0), (255, 255, 255), (1, 128, 254)):
            with self.subTest(colour=colour):
                port.send(b"%d,%d,%d\n" % colour)
                self.assertEqual(board.led(), self.inverted(colour))


class Lifecycle(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="virtual-board-")
        self.addCleanup(folder.cleanup)
        self.link = os.path.join(folder.name, "com1")

    def test_link_names_the_port_until_a_signal_ends_the_board(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                board = Board(self, "--link", self.link)
                self.assertEqual(os.readlink(self.link), board.port_path)
                port = HostPort(self, self.link)
                port.send(b"3,2,1\n")
                self.assertEqual(board.led(), (3, 2, 1))
                self.assertEqual(board.stop(sig), 0)
                self.assertFalse(os.path.lexists(self.link))

    def test_a_stale_link_is_replaced(self):
        os.symlink("/dev/pts/does-not-exist", self.link)
        board = Board(self, "--link", self.link)
        self.assertEqual(os.readlink(self.link), board.port_path)

    def test_a_file_in_the_links_place_is_left_alone(self):
        with open(self.link, "wb") as f:
            f.write(b"mine")
        proc = subprocess.run([BOARD, FIRMWARE, "--link", self.link],
                              capture_output=True, timeout=DEADLINE)
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn(b"not a symbolic link", proc.stderr)
        with open(self.link, "rb") as f:
            self.assertEqual(f.read(), b"mine")

    def test_a_link_repointed_by_someone_else_is_kept(self):
        board = Board(self, "--link", self.link)
        os.unlink(self.link)
        os.symlink("/dev/null", self.link)
        self.assertEqual(board.stop(), 0)
        self.assertEqual(os.readlink(self.link), "/dev/null")

    def test_bad_invocations_are_refused(self):
        cases = {"no firmware": [], "missing firmware": ["/nonexistent.elf"],
                 "unknown option": [FIRMWARE, "--frobnicate"],
                 "link without a path": [FIRMWARE, "--link"],
                 "boot time not a number": [FIRMWARE, "--reset-on-open=soon"]}
        for name, args in cases.items():
            with self.subTest(name):
                proc = subprocess.run([BOARD, *args], capture_output=True, timeout=DEADLINE)
                self.assertNotEqual(proc.returncode, 0)
                self.assertEqual(proc.stdout, b"", "no port is offered")


def use(board, firmware, common_anode_firmware=None):
    """Names the virtual-board executable and the firmware Board() runs, and
    the sketch built for a common-anode LED (only this file's tests need it)."""
    global BOARD, FIRMWARE, COMMON_ANODE_FIRMWARE
    BOARD, FIRMWARE = os.path.abspath(board), os.path.abspath(firmware)
    if common_anode_firmware:
        COMMON_ANODE_FIRMWARE = os.path.abspath(common_anode_firmware)


def parse_arguments(parser):
    """Adds --board, --firmware and --common-anode-firmware to parser,
    applies them; returns the rest of the command line (for unittest)."""
    parser.add_argument("--board", required=True)
    parser.add_argument("--firmware", required=True)
    parser.add_argument("--common-anode-firmware")
    args, rest = parser.parse_known_args()
    use(args.board, args.firmware, args.common_anode_firmware)
    return args, rest


def main():
    _, rest = parse_arguments(argparse.ArgumentParser(add_help=False))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
