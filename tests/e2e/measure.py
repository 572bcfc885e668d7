"""Measures the program under Xvfb and openbox, as the end-to-end tests run it:

- start to field: from starting the process to the first screenshot that
  shows the whole colour field, exact at every pixel (resolution: one
  screenshot, about 30 ms);
- idle CPU: user plus system time over 10 s after the field is drawn, as a
  percentage of one core;
- peak memory: VmHWM from /proc/PID/status after those 10 s.

    python3 tests/e2e/measure.py --program build/huelink [--runs 5] [--idle 10]

Not a test: it asserts nothing, it prints one line per run and the medians.
"""

import argparse
import statistics
import sys
import time
import unittest

import field_model as fm
import harness


class _Holder(unittest.TestCase):
    """Only for its cleanups: harness.start() registers teardown on a test."""

    def runTest(self):
        pass


def measure_once(idle_seconds):
    holder = _Holder()
    try:
        s = harness.start(holder)
        win = s.window(activate=False)
        field = fm.colour_field()
        harness.wait_until(lambda: win.pixels().data == field, 60, "the whole field", interval=0)
        drawn = time.monotonic() - s.program.started
        cpu0, t0 = s.program.cpu_seconds(), time.monotonic()
        time.sleep(idle_seconds)
        cpu = (s.program.cpu_seconds() - cpu0) / (time.monotonic() - t0) * 100
        hwm_kb = int(s.program.status("VmHWM").split()[0])
        threads = int(s.program.status("Threads"))
        return drawn, cpu, hwm_kb, threads
    finally:
        holder.doCleanups()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()
    harness.PROGRAM = args.program
    results = []
    for run in range(args.runs):
        drawn, cpu, hwm, threads = measure_once(args.idle)
        results.append((drawn, cpu, hwm))
        print("run %d: start to field %.3f s, idle CPU %.2f %% of a core over %.0f s, "
              "VmHWM %d kB, %d threads" % (run + 1, drawn, cpu, args.idle, hwm, threads))
        sys.stdout.flush()
    print("median: start to field %.3f s, idle CPU %.2f %%, VmHWM %d kB"
          % tuple(statistics.median(r[i] for r in results) for i in range(3)))


if __name__ == "__main__":
    main()
