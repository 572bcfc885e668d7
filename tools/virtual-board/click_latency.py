"""Measures the time from a click in huelink's window to the virtual LED's
change: huelink under Xvfb and openbox, com1 linked to the virtual board,
20 presses on points of distinct colours. Prints each latency, the median
and the maximum. A measurement, not a test: it asserts nothing about time.

    PYTHONPATH=tests python3 tools/virtual-board/click_latency.py --program build/huelink \\
        --board build/virtual-board --firmware build/huelink-receiver.elf
"""

import argparse
import os
import statistics
import sys
import time
import unittest

import board_test
import e2e_test
from rig import field_model as fm
from rig import harness

CLICKS = 20
# Held over more than one of huelink's 100 ms passes, so that every press is
# seen, and released as long before the next one; the time counts from the
# moment the press is sent to the X server.
HOLD = 0.15


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class ClickLatency(unittest.TestCase):
    def test_measure(self):
        board, window = e2e_test.start_with_board(self)
        points = [(100 + 24 * i, 40 + 3 * i) for i in range(CLICKS)]
        latencies = []
        cpu_before, wall_before = cpu_seconds(board.proc.pid), time.monotonic()
        for x, y in points:
            colour = fm.field_colour(x, y)
            window.move(x, y)
            # xdotool directly: the harness's own press() waits out its
            # spacing first, which would count as latency.
            pressed = time.monotonic()
            window.x.tool("xdotool", "mousedown", "1")
            arrived, text = board.timed_line("the LED change")
            time.sleep(max(0.0, pressed + HOLD - time.monotonic()))
            window.x.tool("xdotool", "mouseup", "1")
            time.sleep(HOLD)
            self.assertEqual(text, fm.colour_text(colour))
            latencies.append((arrived - pressed) * 1000)
        cpu, wall = cpu_seconds(board.proc.pid) - cpu_before, time.monotonic() - wall_before
        print("\nthe board used %.2f s of CPU in %.1f s of clicking" % (cpu, wall), file=sys.stderr)
        print("click -> LED (ms):", " ".join("%.0f" % v for v in latencies), file=sys.stderr)
        print("median %.1f ms, max %.1f ms over %d clicks"
              % (statistics.median(latencies), max(latencies), len(latencies)), file=sys.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--program", required=True)
    args, rest = board_test.parse_arguments(parser)
    harness.PROGRAM = os.path.abspath(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
