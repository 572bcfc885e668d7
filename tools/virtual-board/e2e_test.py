"""huelink and the receiver sketch together, as a user with a board meets them:
huelink under Xvfb and openbox with `com1` beside it linked to the virtual
board's port, clicks through the X server, and the LED state the board
prints. The points are chosen from the computed colour field.

    PYTHONPATH=tests python3 tools/virtual-board/e2e_test.py --program build/huelink \\
        --board build/virtual-board --firmware build/huelink-receiver.elf
"""

import argparse
import glob
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

import board_test
from rig import field_model as fm
from rig import harness

FIELD_DEADLINE = 60.0  # sanitizer builds draw the field slowly
READOUT_WIDTH, READOUT_HEIGHT = fm.READOUT_CELLS * fm.CELL, fm.CELL


def start_with_board(test, ini=b"COM1:9600\n"):
    """X server, virtual board, and huelink with com1 linked to the board;
    returns (board, window) once the whole field is drawn."""
    x = harness.XServer()
    test.addCleanup(x.close)
    board = board_test.Board(test)
    program = harness.Program(x.env, ini=ini, files={"com1": ("symlink", board.port_path)})
    test.addCleanup(program.close)
    window = harness.Session(x, None, program).window()
    window.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
    return board, window


def outside_readout(x, y):
    return x >= READOUT_WIDTH or y >= READOUT_HEIGHT


def chosen_points():
    """Field points that each show something: the peak of each channel, the
    longest and the shortest colour texts, and a dim point; every colour
    distinct and none black, so each pick must change the LED."""
    points = [(x, y) for y in range(0, 255, 3) for x in range(0, 640, 7)
              if outside_readout(x, y)]
    colour = {p: fm.field_colour(*p) for p in points}
    text_length = {p: len(fm.colour_text(colour[p])) for p in points}
    lit = [p for p in points if any(colour[p])]
    chosen = [max(lit, key=lambda p: colour[p][channel]) for channel in range(3)]
    chosen.append(max(lit, key=lambda p: text_length[p]))
    chosen.append(min(lit, key=lambda p: (text_length[p], -sum(colour[p]))))
    chosen.append(min(lit, key=lambda p: (abs(sum(colour[p]) - 60), p)))
    unique = {}
    for p in chosen:
        unique.setdefault(colour[p], p)
    return list(unique.values())


def readout_point(text, white):
    """A pixel of the readout of `text` that is a glyph pixel (white) or the
    cell background (black)."""
    pixels = fm.readout_pixels(text)
    wanted = b"\xff\xff\xff" if white else b"\x00\x00\x00"
    for y in range(READOUT_HEIGHT):
        for x in range(READOUT_WIDTH):
            p = (y * READOUT_WIDTH + x) * 3
            if pixels[p:p + 3] == wanted:
                return x, y
    raise AssertionError("no such pixel in the readout of %r" % text)


class PicksReachTheLed(unittest.TestCase):
    def test_field_picks_leave_the_led_at_the_picked_colour(self):
        board, window = start_with_board(self)
        for x, y in chosen_points():
            colour = fm.field_colour(x, y)
            with self.subTest(point=(x, y), colour=colour):
                window.click_at(x, y)
                self.assertEqual(board.led(), colour)

    def test_bottom_row_and_readout_pixels(self):
        board, window = start_with_board(self)
        x, y = chosen_points()[0]
        first = fm.field_colour(x, y)
        window.click_at(x, y)
        self.assertEqual(board.led(), first)

        # The bottom row is black in every column.
        window.click_at(321, 255)
        self.assertEqual(board.led(), (0, 0, 0), "a pick on the bottom row")

        # The readout now shows "0,0,0"; its glyph pixels are white...
        window.wait_for_image(fm.field_with_readout("0,0,0"), what="the readout of 0,0,0")
        window.click_at(*readout_point("0,0,0", white=True))
        self.assertEqual(board.led(), (255, 255, 255), "a pick on a readout glyph")

        # ...and the background of its cells black.
        text = "255,255,255"
        window.wait_for_image(fm.field_with_readout(text), what="the readout of " + text)
        window.click_at(*readout_point(text, white=False))
        self.assertEqual(board.led(), (0, 0, 0), "a pick on a readout cell's background")


class WrongSpeed(unittest.TestCase):
    def test_a_wrong_speed_in_the_settings_leaves_the_led_alone(self):
        for speed in (4800, 19200):
            with self.subTest(speed=speed):
                board, window = start_with_board(self, ini=b"COM1:%d\n" % speed)
                x, y = chosen_points()[0]
                text = fm.colour_text(fm.field_colour(x, y))
                window.click_at(x, y)
                window.wait_for_image(fm.field_with_readout(text), what="the readout")
                # The report says the board read the bytes and lost them.
                board.wait_for_mismatch(speed)
                self.assertEqual(board.pending(), [], "the LED must not change")
                self.doCleanups()


RUN_WITH_BOARD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "run-with-board")


class RunCommand:
    """tools/run-with-board on a build folder of its own: huelink, the
    virtual board and the sketch beside each other, as the build leaves
    them, with the default huelink.ini. lines() gives its terminal output."""

    def __init__(self, test, x, files=None):
        folder = tempfile.TemporaryDirectory(prefix="huelink-run-")
        test.addCleanup(folder.cleanup)
        self.folder = folder.name
        for source in (harness.PROGRAM, board_test.BOARD, board_test.FIRMWARE):
            shutil.copy2(source, self.folder)
        with open(os.path.join(self.folder, "huelink.ini"), "wb") as f:
            f.write(b"COM1:9600\n")
        for name, target in (files or {}).items():
            os.symlink(target, os.path.join(self.folder, name))
        self.link = os.path.join(self.folder, "com1")
        self.program = os.path.join(self.folder, os.path.basename(harness.PROGRAM))
        self.proc = subprocess.Popen([RUN_WITH_BOARD, self.program], env=x.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        test.addCleanup(self.close)
        self.output = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.output.put(raw.decode(errors="replace").rstrip("\n"))

    def line(self, what):
        try:
            return self.output.get(timeout=harness.DEADLINE)
        except queue.Empty:
            raise AssertionError("no terminal line: " + what) from None

    # What harness.find_window() asks of the program whose window it seeks.
    def running(self):
        return self.proc.poll() is None

    def stderr(self):
        return b"(on the terminal output)"

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(harness.DEADLINE)
        self.proc.stdout.close()


def led_line(colour):
    """The run command's line for an LED change: a block in the colour and
    its R,G,B."""
    return "\x1b[48;2;%d;%d;%dm      \x1b[0m %d,%d,%d" % (colour * 2)


class RunWithBoard(unittest.TestCase):
    def test_without_a_board_the_virtual_board_shows_each_pick(self):
        if glob.glob("/dev/ttyUSB*") + glob.glob("/dev/ttyACM*"):
            self.skipTest("a USB serial device is present, so the run command uses it")
        x = harness.XServer()
        self.addCleanup(x.close)
        run = RunCommand(self, x)
        self.assertRegex(run.line("the board announced"),
                         r"^No board found: .* linked as %s\.$" % re.escape(run.link))
        for colour in board_test.START_UP:
            self.assertEqual(run.line("the start-up flash"), led_line(colour))
        window = harness.find_window(x, run)
        window.activate()
        window.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
        for x_, y in chosen_points()[:2]:
            colour = fm.field_colour(x_, y)
            window.click_at(x_, y)
            self.assertEqual(run.line("the LED's colour"), led_line(colour))
        window.key("q")
        self.assertEqual(run.proc.wait(harness.DEADLINE), 0)
        self.assertFalse(os.path.lexists(run.link), "the link is removed")

    def test_with_a_board_linked_it_just_starts_huelink(self):
        x = harness.XServer()
        self.addCleanup(x.close)
        port = harness.PtyPort()
        self.addCleanup(port.close)
        run = RunCommand(self, x, files={"com1": port.slave_path})
        window = harness.find_window(x, run)
        window.activate()
        window.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
        x_, y = chosen_points()[0]
        window.click_at(x_, y)
        text = fm.colour_text(fm.field_colour(x_, y)).encode()
        self.assertEqual(port.wait_messages(1), [text])
        window.key("q")
        self.assertEqual(run.proc.wait(harness.DEADLINE), 0)
        self.assertTrue(run.output.empty(), "nothing on the terminal")
        self.assertEqual(os.readlink(run.link), port.slave_path)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--program", required=True)
    args, rest = board_test.parse_arguments(parser)
    harness.PROGRAM = os.path.abspath(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
