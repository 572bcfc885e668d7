"""A long run of picks, every byte on the wire checked; memory at the start and the end.

Called by bench/soak, which builds first; can be run alone:

    PYTHONPATH=tests python3 bench/soak.py --program build-bench/huelink \\
        [--picks 10000] [--speed 115200] [--json FILE]

One X server (Xvfb) with openbox, a pseudo-terminal as the port, and the
program in a folder of its own with huelink.ini COM1:<speed> and a com1 link
to the pty (the end-to-end tests' rig, tests/rig). Once the window holds the
whole colour field, the soak clicks `--picks` times at pseudo-random points of
the field (a fixed seed; never in the readout's top-left 96 x 8 pixels, which
the readout's text covers), through one xdotool reading its commands from a
pipe. Each pick is paced by the program itself:

    move, press, wait for the message, release, wait --gap, next move ...

The program samples the mouse once per pass of about 100 ms and picks on a
press only when the pass before saw the button up; the message shows that a
pass saw the press, and the gap after the release (150 ms: a pass and room
for a loaded machine) lets the next pass see the button up. A pick takes
about 200 ms, so 10,000 picks take 35 to 45 minutes.

Every byte from the pty is checked, message by message, in order: the line
after each press must be exactly "R,G,B\\n" of the colour under the pointer
(tests/rig/field_model.py). A line that differs is a mismatch; a press
without a line within 2 s is a pick without a message; bytes that arrive
while no pick waits (before a press, after the last pick, after the ending
key) are unasked-for bytes, so a doubled message shows as one of those. VmHWM
and VmRSS come from /proc/PID/status once the field is drawn, every 1,000
picks and after the last pick; at the end a key ends the program, which must
exit with status 0. A measurement, not a test: it prints what it saw and
asserts nothing about time.

With `--stall-every N` the board also stops reading now and then: before
every N-th pick the reader pauses and the pty's buffers are filled (through
the rig's own descriptor, as a backed-up board would leave them) until the
program's next write can take only 0 to 12 bytes, chosen at random; then
`--stall-picks` picks are made (each press held `--stall-hold` s, since a
pass waits up to a write's bound while a message is unfinished), and the
reader catches up. What arrives then must be whole messages of those picks,
in their order: a line that is no such message counts as cut (the start of
one) or merged (anything else), and bytes without a line feed as
unfinished; a stalled pick whose message never comes started while another
was unfinished, which is as it should be. Normal picks go on after each
stall, checked as above.

With `--unplug-every N` the board also goes away now and then: before every
N-th pick it is unplugged (the pty's master closed, which leaves the
program's descriptor hung up, as a USB unplug does); once the program says
on standard error that the port went away, `--away-picks` picks are made
(each press held long enough for a pass to see it), the board stays away a
random time up to `--away-max` s, and is plugged back in: a new pty behind
the same com1 link. Once the program says it is back, normal picks go on on
the new pty, checked as above, so a pick lost at any time but while the
board was away counts as a pick without a message; a byte of a pick made
while away, on the old pty or the new, counts as sent while away. The
program's descriptors and threads are counted before the first unplug and
after the last return, and its CPU time is read while the board is away.

Ctrl-C once stops after the pick in progress and still prints the table; a
second Ctrl-C ends everything at once.
"""

import argparse
import json
import os
import random
import signal
import sys
import termios
import threading
import time

from rig import field_model as fm
from rig import harness

import measure

MESSAGE_DEADLINE = 2.0
FIELD_DEADLINE = 60.0
EXIT_DEADLINE = 10.0
# What reaches the wire late, after the last pick or the ending key, must be
# in by then to be counted.
SETTLE = 1.0
SHOWN = 5  # faults of each kind shown in the table


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def pick_points(count, seed):
    """`count` field points from a fixed seed, none under the readout's text."""
    rng = random.Random(seed)
    points = []
    while len(points) < count:
        x, y = rng.randrange(fm.WIDTH), rng.randrange(fm.HEIGHT)
        if x < fm.READOUT_CELLS * fm.CELL and y < fm.CELL:
            continue
        points.append((x, y))
    return points


def expected_message(x, y):
    return (fm.colour_text(fm.field_colour(x, y)) + "\n").encode()


class Wire:
    """The bytes from the pty read in order: each is taken once, either as
    the line a pick waits for or as unasked-for bytes."""

    def __init__(self, port):
        self.port = port
        self.taken = 0  # bytes taken so far

    def next_line(self, deadline):
        """The next line, LF included, once it is complete; (None, the bytes
        so far) when no LF has come by `deadline` (those stay untaken)."""
        seen = b""
        while True:
            left = deadline - time.monotonic()
            more = self.port.wait_after(self.taken + len(seen), max(0.0, left))
            seen += more
            end = seen.find(b"\n")
            if end >= 0:
                line = seen[:end + 1]
                self.taken += len(line)
                return line, None
            if left <= 0:
                return None, seen

    def unasked(self):
        """Everything that has arrived and not been taken, which is then taken."""
        extra = self.port.wait_after(self.taken, 0)
        self.taken += len(extra)
        return extra


class Tally:
    """What the soak saw, pick by pick."""

    def __init__(self):
        self.picks = self.matched = 0
        self.mismatches = []   # (pick, x, y, got, expected)
        self.missing = []      # (pick, x, y, bytes of an unfinished line)
        self.unasked = []      # (before which pick, or "end"/"after the key", bytes)
        self.unasked_bytes = 0
        self.expected_bytes = 0
        self.memory = []       # (picks, seconds into the soak, VmHWM kB, VmRSS kB)
        # Stalls: how many, the picks made during them, and what came of those.
        self.stalls = self.stall_picks = self.stall_whole = 0
        self.stall_cut = []        # (stall, the line)
        self.stall_merged = []     # (stall, the line)
        self.stall_unfinished = []  # (stall, bytes without a line feed)
        # Unplugs: how many, the picks made while away and the bytes that
        # came of them, the seconds from each plug-in to the program's line
        # that the port is back, CPU used while away, and what the program
        # holds before the first unplug and after the last return.
        self.unplugs = self.away_picks = self.sent_while_away = 0
        self.returns = []      # seconds from plug-in to "is back"
        self.away_cpu = []     # (CPU seconds, wall seconds) while away
        self.held = {}         # "before"/"after": (descriptors, threads)
        self.bytes_earlier = 0  # on the ptys of the boards unplugged

    def stall(self, expected, got):
        """Checks what arrived after a stall: `got` must be whole messages
        from `expected` (the stalled picks' messages), in their order."""
        self.stalls += 1
        self.stall_picks += len(expected)
        lines = got.split(b"\n")
        if lines[-1]:
            self.stall_unfinished.append((self.stalls, lines[-1]))
        at = 0
        for line in lines[:-1]:
            message = line + b"\n"
            if message in expected[at:]:
                at = expected.index(message, at) + 1
                self.stall_whole += 1
                self.expected_bytes += len(message)
            elif any(e.startswith(line) for e in expected):
                self.stall_cut.append((self.stalls, line))
            else:
                self.stall_merged.append((self.stalls, line))

    def extra(self, where, data):
        if data:
            self.unasked.append((where, data))
            self.unasked_bytes += len(data)


def memory_kb(program):
    """(VmHWM, VmRSS) in kB, or None once the program has gone."""
    try:
        return int(program.status("VmHWM").split()[0]), int(program.status("VmRSS").split()[0])
    except (OSError, AttributeError):
        return None


def sample_memory(tally, program, began):
    kb = memory_kb(program)
    if kb:
        tally.memory.append((tally.picks, time.monotonic() - began) + kb)


def line_speed(port):
    """The output speed the program set on the pty, in bit/s (None if unknown)."""
    code = port.termios()[5]
    for name in dir(termios):
        if name[0] == "B" and name[1:].isdigit() and getattr(termios, name) == code:
            return int(name[1:])
    return None


def wait_for_field(x, window, program):
    """Waits until the window, read back from the X server, holds the whole field."""
    def shows():
        if not program.running():
            raise harness.ProgramEnded("the program ended (status %s) before its field showed; "
                                       "stderr: %r" % (program.proc.returncode, program.stderr()))
        return measure.shows_field(x.tool("xwd", "-silent", "-id", window.id).stdout)
    harness.wait_until(shows, FIELD_DEADLINE, "the whole colour field")


def one_pick(pointer, wid, wire, tally, number, x, y, gap):
    """Moves to (x, y) of window `wid`, presses, waits for the line,
    releases, waits `gap`."""
    pointer.send("mousemove --window %s %d %d" % (wid, x, y))
    tally.extra(number, wire.unasked())
    expected = expected_message(x, y)
    tally.expected_bytes += len(expected)
    pressed = time.monotonic()
    pointer.send("mousedown 1")
    line, partial = wire.next_line(pressed + MESSAGE_DEADLINE)
    pointer.send("mouseup 1")
    tally.picks += 1
    if line is None:
        tally.missing.append((number, x, y, partial))
    elif line == expected:
        tally.matched += 1
    else:
        tally.mismatches.append((number, x, y, line, expected))
    time.sleep(gap)


def stalled_round(pointer, wid, port, wire, tally, points, room, args):
    """The board stops reading with only `room` bytes left in the port's
    buffers; the picks at `points` are made; the board catches up."""
    tally.extra("before stall %d" % (tally.stalls + 1), wire.unasked())
    port.pause()
    port.leave_room(room)
    expected = []
    for x, y in points:
        pointer.send("mousemove --window %s %d %d" % (wid, x, y))
        pointer.send("mousedown 1")
        time.sleep(args.stall_hold)
        pointer.send("mouseup 1")
        time.sleep(args.gap)
        expected.append(expected_message(x, y))
    port.resume()
    time.sleep(SETTLE)  # the unfinished message goes out at the next pass
    tally.stall(expected, wire.unasked())


def said(program, words):
    """How many of the program's lines on standard error hold `words`."""
    return sum(1 for line in program.stderr().decode(errors="replace").splitlines()
               if line.startswith("huelink: ") and words in line)


def held(program):
    """The program's open descriptors and threads."""
    return (len(os.listdir("/proc/%d/fd" % program.pid)), len(os.listdir("/proc/%d/task" % program.pid)))


def unplugged_round(pointer, wid, program, board, wire, tally, rng, args):
    """The board goes away, picks are made, it comes back; the new Wire."""
    tally.extra("before unplug %d" % (tally.unplugs + 1), wire.unasked())
    if not tally.held:
        tally.held["before"] = held(program)
    gone, back = said(program, " went away: "), said(program, " is back; picks are sent again")
    tally.bytes_earlier += len(wire.port.data())
    board.unplug()
    harness.wait_until(lambda: said(program, " went away: ") > gone, MESSAGE_DEADLINE * 5,
                       "the program's line that the port went away")
    tally.unplugs += 1
    cpu, began = program.cpu_seconds(), time.monotonic()
    for x, y in pick_points(args.away_picks, rng.random()):
        pointer.send("mousemove --window %s %d %d" % (wid, x, y))
        pointer.send("mousedown 1")
        time.sleep(0.25)  # a pass sees the press
        pointer.send("mouseup 1")
        time.sleep(args.gap)
        tally.away_picks += 1
    time.sleep(rng.uniform(0, args.away_max))
    tally.away_cpu.append((program.cpu_seconds() - cpu, time.monotonic() - began))
    tally.sent_while_away += len(wire.unasked())
    plugged = time.monotonic()
    port = board.plug()
    harness.wait_until(lambda: said(program, " is back; picks are sent again") > back, harness.DEADLINE,
                       "the program's line that the port is back")
    tally.returns.append(time.monotonic() - plugged)
    new_wire = Wire(port)
    tally.sent_while_away += len(new_wire.unasked())
    return new_wire


def progress(tally, began, total):
    spent = time.monotonic() - began
    rate = tally.picks / spent if spent else 0
    left = (total - tally.picks) / rate if rate else 0
    log("  %5d of %d picks: %d matched, %d mismatched, %d without a message, %d unasked-for bytes; "
        "%.2f picks/s, about %d min left"
        % (tally.picks, total, tally.matched, len(tally.mismatches), len(tally.missing),
           tally.unasked_bytes, rate, round(left / 60)))


def soak(args, stop):
    rig = measure.Cleanups()
    tally = Tally()
    result = {"picks_asked": args.picks, "speed_asked": args.speed, "seed": args.seed,
              "gap_s": args.gap}
    try:
        x = harness.XServer()
        rig.addCleanup(x.close)
        port = harness.PtyPort()
        rig.addCleanup(port.close)
        program = harness.Program(x.env, program=args.program, port=port,
                                  ini=b"COM1:%d\n" % args.speed)
        rig.addCleanup(harness.end_program, rig, program)
        session = harness.Session(x, port, program)
        window = session.window()  # found, activated through the window manager
        wait_for_field(x, window, program)
        result["line_speed"] = line_speed(port)
        wire = Wire(port)
        pointer = measure.Pointer(x.env, own_session=True)  # it must outlive a Ctrl-C
        rig.addCleanup(pointer.close)

        began = time.monotonic()
        sample_memory(tally, program, began)
        if not tally.memory:
            raise RuntimeError("the program ended once its field was drawn; stderr %r" % program.stderr())
        log("soak: %d picks at %d bit/s (the pty set to %s), VmHWM %d kB, VmRSS %d kB at the start"
            % (args.picks, args.speed, result["line_speed"], *tally.memory[0][2:]))
        time.sleep(harness.PRESS_SPACING)  # a pass must see the button up in the active window
        stall_rng = random.Random(args.seed + 1)
        unplug_rng = random.Random(args.seed + 2)
        board = harness.PluggedBoard(os.path.join(program.folder, "com1"), port)
        rig.addCleanup(board.close)
        for number, (px, py) in enumerate(pick_points(args.picks, args.seed), 1):
            if args.stall_every and number % args.stall_every == 0 and not stop.is_set():
                stalled_round(pointer, window.id, board.port, wire, tally,
                              pick_points(args.stall_picks, stall_rng.random()),
                              stall_rng.randrange(0, 13), args)
            if args.unplug_every and number % args.unplug_every == 0 and not stop.is_set():
                wire = unplugged_round(pointer, window.id, program, board, wire, tally, unplug_rng, args)
                time.sleep(harness.PRESS_SPACING)
            if stop.is_set():
                log("soak: stopped after %d picks" % tally.picks)
                break
            if not program.running():
                result["ended_early"] = program.proc.returncode
                log("soak: the program ended (status %s) after %d picks"
                    % (program.proc.returncode, tally.picks))
                break
            one_pick(pointer, window.id, wire, tally, number, px, py, args.gap)
            if number % args.progress == 0:
                progress(tally, began, args.picks)
            if number % args.memory_every == 0:
                sample_memory(tally, program, began)
        result["duration_s"] = time.monotonic() - began

        if program.running():
            time.sleep(SETTLE)
            tally.extra("end", wire.unasked())
            if tally.unplugs:
                tally.held["after"] = held(program)
            if tally.memory[-1][0] != tally.picks:
                sample_memory(tally, program, began)
            pointer.send("key a")
            try:
                result["exit_status"] = program.wait_exit(EXIT_DEADLINE)
            except harness.Timeout:
                result["exit_status"] = "still running %.0f s after the key" % EXIT_DEADLINE
            time.sleep(SETTLE)
            tally.extra("after the key", wire.unasked())
        result["stderr"] = program.stderr().decode(errors="replace")
        result["bytes_received"] = tally.bytes_earlier + len(wire.port.data())
    finally:
        rig.run()
    return tally, result


def shown(data):
    return data.decode("ascii", errors="backslashreplace") if isinstance(data, bytes) else data


def figures(tally, result):
    """Everything the table shows, as plain values (also what --json writes)."""
    return dict(result, **{
        "picks": tally.picks,
        "matched": tally.matched,
        "mismatches": len(tally.mismatches),
        "without_message": len(tally.missing),
        "unasked_bytes": tally.unasked_bytes,
        "bytes_expected": tally.expected_bytes,
        "first_mismatches": [(n, x, y, shown(g), shown(e)) for n, x, y, g, e in tally.mismatches[:SHOWN]],
        "first_without_message": [(n, x, y, shown(p)) for n, x, y, p in tally.missing[:SHOWN]],
        "first_unasked": [(w, shown(d)) for w, d in tally.unasked[:SHOWN]],
        "memory_kb": [{"picks": p, "s": round(s, 1), "VmHWM": h, "VmRSS": r}
                      for p, s, h, r in tally.memory],
        "stalls": tally.stalls,
        "stall_picks": tally.stall_picks,
        "stall_whole": tally.stall_whole,
        "stall_cut": len(tally.stall_cut),
        "stall_merged": len(tally.stall_merged),
        "stall_unfinished": len(tally.stall_unfinished),
        "first_stall_faults": [(n, shown(d)) for n, d in
                               (tally.stall_cut + tally.stall_merged + tally.stall_unfinished)[:SHOWN]],
        "unplugs": tally.unplugs,
        "away_picks": tally.away_picks,
        "sent_while_away": tally.sent_while_away,
        "return_s": [round(r, 2) for r in tally.returns],
        "away_cpu_percent": (100 * sum(c for c, _ in tally.away_cpu) / sum(w for _, w in tally.away_cpu)
                             if tally.away_cpu else None),
        "held": tally.held,
    })


def report(f):
    start, end = f["memory_kb"][0], f["memory_kb"][-1]
    duration = f.get("duration_s", 0)
    rows = [
        ("picks", "%d of %d" % (f["picks"], f["picks_asked"])),
        ("messages matched", "%d" % f["matched"]),
        ("mismatched messages", "%d" % f["mismatches"]),
        ("picks without a message (%.0f s)" % MESSAGE_DEADLINE, "%d" % f["without_message"]),
        ("unasked-for bytes", "%d" % f["unasked_bytes"]),
        ("bytes on the wire", "%d (expected %d)" % (f.get("bytes_received", 0), f["bytes_expected"])),
        ("VmHWM start → end (read at %d picks)" % end["picks"], "%d kB → %d kB (%+d kB)" % (start["VmHWM"], end["VmHWM"],
                                                        end["VmHWM"] - start["VmHWM"])),
        ("VmRSS start → end (read at %d picks)" % end["picks"], "%d kB → %d kB (%+d kB)" % (start["VmRSS"], end["VmRSS"],
                                                        end["VmRSS"] - start["VmRSS"])),
        ("duration", "%d min %04.1f s" % (duration // 60, duration % 60)),
        ("picks per second", "%.2f" % (f["picks"] / duration if duration else 0)),
        ("exit status after the key", "%s" % f.get("exit_status", "– (ended before)")),
    ]
    if f["stalls"]:
        rows += [
            ("stalls (board not reading, 0–12 bytes of room)", "%d" % f["stalls"]),
            ("picks during stalls", "%d" % f["stall_picks"]),
            ("their whole messages after the stall", "%d" % f["stall_whole"]),
            ("their picks that started no message", "%d" % (f["stall_picks"] - f["stall_whole"])),
            ("cut lines after stalls", "%d" % f["stall_cut"]),
            ("merged lines after stalls", "%d" % f["stall_merged"]),
            ("unfinished bytes after stalls", "%d" % f["stall_unfinished"]),
        ]
    if f["unplugs"]:
        returns = sorted(f["return_s"])
        before, after = f["held"].get("before"), f["held"].get("after")
        rows += [
            ("unplugs (the board away, then back behind the same link)", "%d" % f["unplugs"]),
            ("picks while away (shown, not sent)", "%d" % f["away_picks"]),
            ("bytes sent of them", "%d" % f["sent_while_away"]),
            ("plug-in to \"is back\" (min / median / max)",
             "%.2f / %.2f / %.2f s" % (returns[0], returns[len(returns) // 2], returns[-1]) if returns else "–"),
            ("CPU while away", "%.2f %%" % f["away_cpu_percent"] if f["away_cpu_percent"] is not None else "–"),
            ("descriptors, threads: before the first unplug → after the last return",
             "%s → %s" % (before, after)),
        ]
    out = ["huelink soak: %d bit/s (the pty set to %s), seed %d, %s"
           % (f["speed_asked"], f.get("line_speed"), f["seed"],
              time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())),
           "", "| figure | value |", "|---|---|"]
    out += ["| %s | %s |" % row for row in rows]
    out.append("")
    out.append("memory (picks: VmHWM / VmRSS kB): "
               + ", ".join("%d: %d / %d" % (m["picks"], m["VmHWM"], m["VmRSS"]) for m in f["memory_kb"]))
    for title, key in (("STALL FAULTS (stall, line)", "first_stall_faults"),
                       ("MISMATCHES (pick, x, y, got, expected)", "first_mismatches"),
                       ("WITHOUT A MESSAGE (pick, x, y, bytes of an unfinished line)", "first_without_message"),
                       ("UNASKED-FOR BYTES (before pick, bytes)", "first_unasked")):
        if f[key]:
            out.append("%s, the first %d: %r" % (title, len(f[key]), f[key]))
    if f.get("ended_early") is not None:
        out.append("THE PROGRAM ENDED DURING THE SOAK (status %s)" % f["ended_early"])
    if f.get("stderr"):
        out.append("program stderr: %r" % f["stderr"][:500])
    return "\n".join(out)


def stop_on_first_interrupt():
    """Ctrl-C once: finish the pick in progress, then report; twice: the
    rig's own interrupt handling ends everything at once."""
    stop = threading.Event()
    rig_handler = signal.getsignal(signal.SIGINT)

    def first(signum, frame):
        stop.set()
        signal.signal(signal.SIGINT, rig_handler)
        log("soak: stopping after this pick (Ctrl-C again ends at once)")
    signal.signal(signal.SIGINT, first)
    return stop


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--picks", type=int, default=10000)
    parser.add_argument("--speed", type=int, default=115200, help="bit/s in huelink.ini (COM1:SPEED)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the pick points")
    parser.add_argument("--gap", type=float, default=0.15,
                        help="seconds between a release and the next press (more than a pass)")
    parser.add_argument("--progress", type=int, default=500, help="a progress line every so many picks")
    parser.add_argument("--memory-every", type=int, default=1000, help="read memory every so many picks")
    parser.add_argument("--stall-every", type=int, default=0,
                        help="before every so many picks the board stops reading for a while (0: never)")
    parser.add_argument("--stall-picks", type=int, default=3, help="picks made while the board does not read")
    parser.add_argument("--stall-hold", type=float, default=1.3,
                        help="seconds a press is held during a stall (more than a write's bound and a pass)")
    parser.add_argument("--unplug-every", type=int, default=0,
                        help="before every so many picks the board is unplugged and plugged back in (0: never)")
    parser.add_argument("--away-picks", type=int, default=2, help="picks made while the board is away")
    parser.add_argument("--away-max", type=float, default=3.0,
                        help="the board stays away a random time up to this many seconds")
    parser.add_argument("--json", help="also write every figure here")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    if args.picks < 1 or args.progress < 1 or args.memory_every < 1:
        parser.error("--picks, --progress and --memory-every must be at least 1")

    harness.end_on_signals()
    stop = stop_on_first_interrupt()
    tally, result = soak(args, stop)
    f = figures(tally, result)
    if args.json:
        with open(args.json, "w") as out:
            json.dump(f, out, indent=1)
    print(report(f))


if __name__ == "__main__":
    main()
