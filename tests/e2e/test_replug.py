"""End-to-end tests of a board that is unplugged and plugged back in while
huelink runs: huelink in a fresh folder with COM3:9600 and a `com3` link,
under Xvfb and openbox. The board is a pseudo-terminal: unplugging closes
its master (and the rig's own slave descriptor), which leaves the
program's descriptor hung up as a USB unplug does; plugging it back in is a
new pseudo-terminal behind the same `com3` link, as /dev/serial/by-id
follows a replugged board.

Run: PYTHONPATH=tests python3 tests/e2e/test_replug.py --program build/huelink
"""

import os
import re
import sys
import termios
import time
import unittest

from rig import field_model, harness
from rig.blocking_device import BlockingDevice

# How long the board stays away in turn, in seconds: shorter than a pass,
# about one retry, several retries.
AWAY = (0.0, 0.3, 1.1, 2.4, 0.05, 0.6, 3.2, 0.15, 1.6, 0.9)
REPLUGS = 20

# Far short of any write's bound: the end waits for no board.
QUICK_END = 5.0

GONE = re.compile(r"(\S+) went away: (.+); picks are not sent until it is back \(plug the board in again\)$")
BACK = re.compile(r"(\S+) is back; picks are sent again$")


def descriptors(program):
    return sorted(os.listdir("/proc/%d/fd" % program.pid), key=int)


def threads(program):
    return len(os.listdir("/proc/%d/task" % program.pid))


class ReplugTest(unittest.TestCase):
    def start(self, ini=b"COM3:9600\n"):
        """The program on a board behind com3, its field drawn; (x, program, window, board)."""
        x = harness.XServer()
        self.addCleanup(x.close)
        port = harness.PtyPort()
        self.addCleanup(port.close)
        program = harness.Program(x.env, ini=ini, files={"com3": ("symlink", port.slave_path)})
        self.addCleanup(harness.end_program, self, program)
        win = harness.find_window(x, program)
        win.activate()
        harness.wait_until(lambda: win.pixels().data == field_model.colour_field(), what="the whole colour field")
        board = harness.PluggedBoard(os.path.join(program.folder, "com3"), port)
        self.addCleanup(board.close)
        return x, program, win, board

    def said(self, program):
        """The program's own lines on standard error, without "huelink: "."""
        return [line[len("huelink: "):] for line in program.stderr().decode(errors="replace").splitlines()
                if line.startswith("huelink: ")]

    def wait_said(self, program, count, what):
        return harness.wait_until(lambda: (lambda s: s if len(s) >= count else None)(self.said(program)),
                                  what="%s on standard error, have %r" % (what, self.said(program)))

    def wait_readout(self, win, point):
        text = field_model.colour_text(field_model.field_colour(*point))
        want = field_model.readout_pixels(text)
        harness.wait_until(lambda: win.pixels().crop(0, 0, 96, 8) == want, what="the readout %s" % text)
        return text

    def assert_line_settings(self, port):
        iflag, oflag, cflag, lflag, ispeed, ospeed, cc = port.termios()
        self.assertEqual((ispeed, ospeed), (termios.B9600, termios.B9600))
        self.assertEqual(cflag & termios.CSIZE, termios.CS8)
        self.assertFalse(cflag & (termios.PARENB | termios.CSTOPB | termios.CRTSCTS))
        self.assertTrue(cflag & termios.CLOCAL)
        self.assertFalse(iflag & (termios.IXON | termios.IXOFF | termios.ICRNL))
        self.assertFalse(oflag & termios.OPOST)
        self.assertFalse(lflag & termios.ECHO)

    def test_each_return_takes_the_next_pick_whole_and_leaves_nothing_behind(self):
        x, program, win, board = self.start()
        win.click_at(0, 0)
        board.port.wait_messages(1)
        fds, tasks = descriptors(program), threads(program)
        device = os.path.join(program.folder, "com3")
        for n in range(REPLUGS):
            away = AWAY[n % len(AWAY)]
            with self.subTest(replug=n + 1, away=away):
                board.unplug()
                said = self.wait_said(program, 2 * n + 1, "the port going away")
                gone = GONE.match(said[2 * n])
                self.assertTrue(gone, said[2 * n])
                self.assertEqual(gone.group(1), device)
                if n % 2:
                    # A pick while the board is away: shown, never sent,
                    # neither now nor once it is back.
                    self.wait_readout_after_click(win, (300 + n, 40))
                time.sleep(away)
                port = board.plug()
                said = self.wait_said(program, 2 * n + 2, "the port being back")
                back = BACK.match(said[2 * n + 1])
                self.assertTrue(back, said[2 * n + 1])
                self.assertEqual(back.group(1), device)
                self.assert_line_settings(port)
                point = (20 * n + 10, 100 + n)
                text = self.wait_readout_after_click(win, point)
                port.wait_messages(1)
                time.sleep(0.3)  # anything more would come within a pass
                self.assertEqual(port.data(), text.encode() + b"\n")
                harness.wait_until(lambda: descriptors(program) == fds and threads(program) == tasks,
                                   what="descriptors %r and %d threads as before, have %r and %d"
                                   % (fds, tasks, descriptors(program), threads(program)))
        self.assertEqual(len(self.said(program)), 2 * REPLUGS, self.said(program))
        print("\n[ said ] %s\n[ said ] %s" % tuple(self.said(program)[:2]), file=sys.stderr, flush=True)

    def wait_readout_after_click(self, win, point):
        win.click_at(*point)
        return self.wait_readout(win, point)

    def test_a_key_while_the_board_is_away_ends_the_program_at_once(self):
        for pick_first in (False, True):
            with self.subTest(pick_first=pick_first):
                x, program, win, board = self.start()
                board.unplug()
                if pick_first:
                    self.wait_readout_after_click(win, (100, 100))
                self.wait_said(program, 1, "the port going away")
                time.sleep(0.5)  # between two tries of the port
                asked = time.monotonic()
                win.key("q")
                self.assertEqual(program.wait_exit(QUICK_END), 0)
                print("\n[ measured ] a key to the end, the board away: %.2f s" % (time.monotonic() - asked),
                      file=sys.stderr, flush=True)
                self.doCleanups()

    def test_a_key_ends_it_at_once_while_the_port_tried_again_blocks_in_its_open(self):
        # Plugged back in as a device whose open never returns (a driver
        # that hangs, a Bluetooth port whose partner is away).
        x, program, win, board = self.start()
        device = BlockingDevice()
        self.addCleanup(device.close)
        board.unplug()
        self.wait_said(program, 1, "the port going away")
        board.repoint(device.path)
        device.wait_opening()
        # Picks go on showing while the open waits.
        self.wait_readout_after_click(win, (200, 50))
        asked = time.monotonic()
        win.key("q")
        self.assertEqual(program.wait_exit(QUICK_END), 0)
        print("\n[ measured ] a key to the end, the port's open blocked: %.2f s" % (time.monotonic() - asked),
              file=sys.stderr, flush=True)

    def test_a_board_that_stays_away_costs_one_line_and_holds_nothing_more(self):
        x, program, win, board = self.start()
        board.unplug()
        self.wait_said(program, 1, "the port going away")
        fds, tasks = descriptors(program), threads(program)
        before, started = program.cpu_seconds(), time.monotonic()
        time.sleep(5.0)  # several tries of the port
        cpu = (program.cpu_seconds() - before) / (time.monotonic() - started)
        # A figure, not a limit (bench/soak.py measures it): a busy loop of
        # tries would show here as a core's worth.
        print("\n[ measured ] CPU while the board is away: %.2f %%" % (100 * cpu), file=sys.stderr, flush=True)
        harness.wait_until(lambda: descriptors(program) == fds and threads(program) == tasks,
                           what="descriptors and threads as when the board went")
        self.assertEqual(len(self.said(program)), 1, "one line while it stays away: %r" % self.said(program))

if __name__ == "__main__":
    harness.main()
