"""Measures huelink as a user meets it, and prints one table.

Called by bench/run, which builds first; can be run alone:

    PYTHONPATH=tests python3 bench/measure.py --program build-bench/huelink \\
        --core-bench build-bench/bench/huelink_core_bench [--runs 5]

Each run starts a fresh X server (Xvfb) with openbox, a pseudo-terminal as
the port, and the program in a folder of its own with huelink.ini COM1:9600
and a com1 link to the pty (the end-to-end tests' rig, tests/rig).
In every run:

1. start-up: from exec to the window mapped (openbox's frame around it, as
   the X server reports it to xev) and to the whole colour field on screen
   (the window read back from the X server with xwd, over and over, until it
   holds the field exactly);
2. idle, for 30 s once the field is on screen: CPU time of all threads
   (/proc/PID/task/*/schedstat, in nanoseconds) as a percentage of one core,
   and each thread's voluntary context switches (its wake-ups) per second;
3. peak resident size (VmHWM) at the end of the idle time;
4. 50 clicks through the X server (one xdotool fed through a pipe), each
   from the moment the press is sent to the moment the last byte of its
   message, the LF, arrives at the pty; the presses are spread evenly over
   the loop's pass, and every message is checked against the colour under
   the pointer.

The field drawing alone comes from the Google Benchmark (huelink_core_bench),
one repetition per run. Every figure is the median over the runs, with the
smallest and largest value beside it. A measurement, not a test: nothing here
asserts a time; the table says which figures meet their goals.
"""

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import threading
import time

from rig import field_model as fm
from rig import harness

STARTUP_DEADLINE = 10.0
# Two readers of the window, started apart, so that the field is seen sooner
# than one read (12 ms and more while the program starts) would allow; more
# would load the X server that the program is starting on.
XWD_READERS = 2
# The program samples the mouse once per 100 ms pass: a press held 150 ms is
# seen by every implementation, and after the release the next press waits
# until a pass has surely seen the button up (then for its chosen point of a
# pass, see PassClock).
HOLD = 0.15
AFTER_RELEASE = 0.25
MESSAGE_DEADLINE = 2.0

SYSCALL_NAMES = {"0": "read", "7": "poll", "23": "select", "35": "nanosleep", "202": "futex",
                 "230": "clock_nanosleep", "232": "epoll_wait", "270": "pselect6", "271": "ppoll",
                 "281": "epoll_pwait", "441": "epoll_pwait2"}


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


# ---- the field drawing ------------------------------------------------------

def core_benchmarks(binary, runs):
    """Per-repetition times of the core benchmarks: {name: [ms or µs, ...]}."""
    out = subprocess.run([binary, "--benchmark_repetitions=%d" % runs, "--benchmark_format=json"],
                         check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            times.setdefault(b["run_name"], []).append((b["real_time"], b["time_unit"]))
    return times


# ---- reading the window back ---------------------------------------------------

def parse_xwd(blob):
    """The red, green and blue planes (bytes, one per pixel, top row first)
    and the size of an xwd dump of a 24-bit TrueColor window."""
    def card32(i):
        return int.from_bytes(blob[4 * i:4 * i + 4], "big")
    header_size, width, height = card32(0), card32(4), card32(5)
    byte_order, bits_per_pixel, bytes_per_line = card32(7), card32(11), card32(12)
    masks = card32(14), card32(15), card32(16)
    ncolours = card32(19)
    if bits_per_pixel != 32:
        raise ValueError("xwd image with %d bits per pixel" % bits_per_pixel)
    data = blob[header_size + 12 * ncolours:]
    rows = [data[y * bytes_per_line:y * bytes_per_line + width * 4] for y in range(height)]
    data = b"".join(rows)
    planes = []
    for mask in masks:
        shift = {0xFF: 0, 0xFF00: 1, 0xFF0000: 2, 0xFF000000: 3}[mask]
        index = shift if byte_order == 0 else 3 - shift
        planes.append(data[index::4])
    return width, height, planes


FIELD = fm.colour_field()
FIELD_PLANES = [FIELD[0::3], FIELD[1::3], FIELD[2::3]]


def shows_field(blob):
    try:
        width, height, planes = parse_xwd(blob)
    except (ValueError, KeyError, IndexError):
        return False
    return (width, height) == (fm.WIDTH, fm.HEIGHT) and planes == FIELD_PLANES


class WindowWatch:
    """xev on the root window, for the program's window as the window manager
    takes it in: its ReparentNotify (out of the root window into openbox's
    frame) names the program's window and its frame; the frame's MapNotify is
    the moment the window is mapped (openbox maps the frame once the window
    inside it is)."""

    def __init__(self, env):
        self.proc = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, bufsize=1)
        self.after = float("inf")
        self.client = self.frame = None
        self.mapped_at = None
        self.found = threading.Event()   # the client window is known
        self.mapped = threading.Event()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        harness.wait_until(lambda: self._selected(env), 5, "xev to select its events")

    @staticmethod
    def _selected(env):
        # Once xev has connected, the root window lists SubstructureNotify as wanted.
        p = subprocess.run(["xwininfo", "-root", "-events"], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
        return "SubstructureNotify" in p.stdout

    def start(self, after):
        self.after = after

    def _read(self):
        record, began = [], None
        for line in self.proc.stdout:
            if line.strip():
                if not record:
                    began = time.monotonic()
                record.append(line)
                continue
            if record and began >= self.after:
                self._event(" ".join(record).replace(",", " ").split(), began)
            record = []

    def _event(self, words, when):
        # "ReparentNotify event, serial 18, synthetic NO, window <root>,
        #  event <root>, window <the window>, parent <new parent>, ..."
        def after(word, start):
            i = words.index(word, start)
            return words[i + 1], i + 1
        if words[0] not in ("ReparentNotify", "MapNotify"):
            return
        subject = words.index("event", words.index("synthetic"))
        if words[0] == "ReparentNotify" and self.client is None:
            self.client, i = after("window", subject)
            self.frame, _ = after("parent", i)
            self.found.set()
        elif words[0] == "MapNotify" and self.frame is not None and self.mapped_at is None:
            window, _ = after("window", subject)
            if int(window, 16) == int(self.frame, 16):
                self.mapped_at = when
                self.mapped.set()

    def close(self):
        self.proc.kill()
        self.proc.wait()


class FieldWatch:
    """Reads the program's window back with xwd, again and again, from
    threads of its own, until one read shows the whole field. Records each
    read's start and end, so the moment the field appeared lies between the
    last read that started without it and the end of the first that had it."""

    def __init__(self, env, windows):
        self.env, self.windows = env, windows
        self.reads = []  # (start, end, shows the field)
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.threads = [threading.Thread(target=self._loop, args=(i,), daemon=True)
                        for i in range(XWD_READERS)]

    def start(self):
        for t in self.threads:
            t.start()

    def _loop(self, index):
        if not self.windows.found.wait(STARTUP_DEADLINE):
            return
        time.sleep(0.006 * index)
        deadline = time.monotonic() + STARTUP_DEADLINE
        while not self.done.is_set() and time.monotonic() < deadline:
            begun = time.monotonic()
            p = subprocess.run(["xwd", "-silent", "-id", self.windows.client], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            ended = time.monotonic()
            ok = p.returncode == 0 and shows_field(p.stdout)
            with self.lock:
                self.reads.append((begun, ended, ok))
            if ok:
                self.done.set()

    def wait(self):
        """(end of the first read that showed the field, start of the last
        read before it that did not), or None."""
        self.done.wait(STARTUP_DEADLINE)
        for t in self.threads:
            t.join(STARTUP_DEADLINE)
        with self.lock:
            hits = [r for r in self.reads if r[2]]
            if not hits:
                return None
            first = min(hits, key=lambda r: r[1])
            before = [r[0] for r in self.reads if not r[2] and r[0] <= first[1]]
            return first[1], (max(before) if before else None)


# ---- idle cost ----------------------------------------------------------------

def thread_sample(pid):
    """{tid: (ns on a CPU, voluntary, involuntary switches, syscall, name)}."""
    sample = {}
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open("%s/%s/schedstat" % (base, tid)) as f:
                run_ns = int(f.read().split()[0])
            fields = {}
            with open("%s/%s/status" % (base, tid)) as f:
                for line in f:
                    k, _, v = line.partition(":")
                    fields[k] = v.strip()
            sample[int(tid)] = (run_ns, int(fields["voluntary_ctxt_switches"]),
                                int(fields["nonvoluntary_ctxt_switches"]),
                                blocked_in(base, tid), fields["Name"])
        except (OSError, KeyError, IndexError, ValueError):
            pass  # a thread that ended between listing and reading
    return sample


def blocked_in(base, tid):
    """The system call a thread waits in, by name ("?" where it may not be read)."""
    try:
        with open("%s/%s/syscall" % (base, tid)) as f:
            call = f.read().split()[0]
    except (OSError, IndexError):
        return "?"
    return SYSCALL_NAMES.get(call, call)


def thread_role(pid, tid, syscall):
    """What a thread is, told by what it blocks in while idle: the program
    thread is the main one; the display thread waits for window events
    (poll); the signal watcher reads its pipe."""
    if tid == pid:
        return "program"
    if syscall in ("poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait", "epoll_pwait2"):
        return "display"
    if syscall == "read":
        return "signal watcher"
    return None


def measure_idle(program, seconds, floor_binary):
    pid = program.pid
    floor = subprocess.Popen([floor_binary]) if floor_binary else None
    try:
        time.sleep(0.5 if floor else 0)  # past the floor's own start-up
        first, t0 = thread_sample(pid), time.monotonic()
        floor_first = thread_sample(floor.pid) if floor else {}
        time.sleep(seconds)
        last, t1 = thread_sample(pid), time.monotonic()
        floor_last = thread_sample(floor.pid) if floor else {}
    finally:
        if floor:
            floor.kill()
            floor.wait()
    span = t1 - t0
    floor_figures = None
    if floor_first and floor_last:
        ns = sum(v[0] for v in floor_last.values()) - sum(v[0] for v in floor_first.values())
        wakes = sum(v[1] for v in floor_last.values()) - sum(v[1] for v in floor_first.values())
        floor_figures = {"cpu_percent": ns / (span * 1e9) * 100, "wakeups_per_s": wakes / span,
                         "us_per_wakeup": ns / 1000 / wakes if wakes else None}
    total_ns = sum(v[0] for v in last.values()) - sum(v[0] for tid, v in first.items() if tid in last)
    threads = {}
    for tid, (ns, vol, invol, call, name) in sorted(last.items()):
        ns0, vol0, invol0 = first.get(tid, (0, 0, 0))[:3]
        role = thread_role(pid, tid, call) or "%s (%s)" % (name, call)
        threads.setdefault(role, []).append({
            "tid": tid, "blocked in": call, "cpu_ms": (ns - ns0) / 1e6,
            "wakeups_per_s": (vol - vol0) / span, "preempted_per_s": (invol - invol0) / span})
    return {"cpu_percent": total_ns / (span * 1e9) * 100, "threads": threads, "floor": floor_figures,
            "vmhwm_kb": int(program.status("VmHWM").split()[0]),
            "vmrss_kb": int(program.status("VmRSS").split()[0])}


# ---- clicks ---------------------------------------------------------------------

def click_points(count, seed):
    """Points of the field away from the readout's top-left 96 × 8 pixels."""
    rng = random.Random(seed)
    return [(rng.randrange(0, fm.WIDTH), rng.randrange(16, fm.HEIGHT)) for _ in range(count)]


class Pointer:
    """One xdotool for the whole run, reading its commands from a pipe: a
    command reaches the X server without a process to start first, so a
    click's time counts from the moment its press is written."""

    def __init__(self, env, own_session=False):
        # own_session: out of the terminal's reach, so that a Ctrl-C meant
        # for the caller leaves it running.
        self.proc = subprocess.Popen(["xdotool", "-"], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True,
                                     start_new_session=own_session)

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def close(self):
        try:
            self.proc.stdin.close()
            self.proc.wait(5)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


class PassClock:
    """Where the program's loop passes fall, learnt from the messages: the
    pick step sends at the start of a pass, so each message's arrival marks
    one. Lets each press land at a chosen point of a pass, so that 50
    presses cover the pass evenly instead of by chance."""

    def __init__(self):
        self.period = 0.1006  # 100 ms of pause plus the passes' own wake-ups; refined below
        self.samples = []
        self.last = None

    def passed(self, arrival):
        if self.last is not None:
            n = round((arrival - self.last) / self.period)
            if n > 0:
                self.samples.append((arrival - self.last) / n)
                self.period = statistics.median(self.samples)
        self.last = arrival

    def next_time(self, phase, earliest):
        """The first moment at `phase` (0 … 1) of a pass that is not before `earliest`."""
        t = self.last + phase * self.period
        while t < earliest:
            t += self.period
        return t


def click_once(pointer, port, x, y, at, wid):
    """Moves to (x, y), presses at `at`, waits for the message, holds the
    button HOLD in all, releases. Returns (pressed, arrival or None, message)."""
    pointer.send("mousemove --window %s %d %d" % (wid, x, y))
    before = len(port.messages())
    time.sleep(max(0.0, at - time.monotonic()))
    pressed = time.monotonic()
    pointer.send("mousedown 1")
    arrived = message = None
    try:
        harness.wait_until(lambda: len(port.messages()) > before, MESSAGE_DEADLINE,
                           "the message of a click", interval=0.002)
        arrived, message = port.last_arrival(), port.messages()[before]
    except harness.Timeout:
        pass
    time.sleep(max(0.0, pressed + HOLD - time.monotonic()))
    pointer.send("mouseup 1")
    return pressed, arrived, message


def measure_clicks(session, window, count, seed):
    """`count` clicks at points spread over the field, their presses at
    points spread evenly over a pass (in shuffled order), after one click
    that only finds the passes. Returns the latencies in ms (None for a
    click without a message) and the messages that were wrong."""
    pointer = Pointer(session.x.env)
    clock = PassClock()
    latencies, wrong = [], []
    phases = [(k + 0.5) / count for k in range(count)]
    random.Random(seed).shuffle(phases)
    try:
        x, y = click_points(1, seed + 1000)[0]
        _, arrived, _ = click_once(pointer, session.port, x, y, time.monotonic(), window.id)
        if arrived is None:
            raise RuntimeError("the first click sent no message")
        clock.passed(arrived)
        released = time.monotonic()
        for (x, y), phase in zip(click_points(count, seed), phases):
            at = clock.next_time(phase, max(time.monotonic() + 0.01, released + AFTER_RELEASE))
            pressed, arrived, message = click_once(pointer, session.port, x, y, at, window.id)
            released = time.monotonic()
            if arrived is None:
                latencies.append(None)
                continue
            clock.passed(arrived)
            latencies.append((arrived - pressed) * 1000)
            expected = fm.colour_text(fm.field_colour(x, y)).encode()
            if message != expected:
                wrong.append((x, y, message, expected))
    finally:
        pointer.close()
    return latencies, wrong, clock.period * 1000


# ---- one run ------------------------------------------------------------------------

class Cleanups:
    """Collects teardown calls the way a unittest.TestCase does, for the harness."""

    def __init__(self):
        self.calls = []

    def addCleanup(self, fn, *args):
        self.calls.append((fn, args))

    def fail(self, message):
        log(message)

    def run(self):
        while self.calls:
            fn, args = self.calls.pop()
            try:
                fn(*args)
            except Exception as e:  # teardown must go on
                log("teardown:", e)


def one_run(args, number):
    rig = Cleanups()
    result = {"run": number}
    try:
        x = harness.XServer()
        rig.addCleanup(x.close)
        windows = WindowWatch(x.env)
        rig.addCleanup(windows.close)
        port = harness.PtyPort()
        rig.addCleanup(port.close)
        field = FieldWatch(x.env, windows)

        windows.start(time.monotonic())
        field.start()
        program = harness.Program(x.env, program=args.program, port=port)
        rig.addCleanup(harness.end_program, rig, program)
        session = harness.Session(x, port, program)
        exec_at = program.started

        windows.mapped.wait(STARTUP_DEADLINE)
        shown = field.wait()
        if windows.mapped_at is None or shown is None:
            raise RuntimeError("start-up not seen (window %r, mapped %r, field %r); stderr %r"
                               % (windows.client, windows.mapped_at, shown, program.stderr()))
        name = x.tool("xdotool", "getwindowname", str(int(windows.client, 16))).stdout.strip()
        if name != b"huelink":
            raise RuntimeError("the window watched is %r, not huelink's" % name)
        result["mapped_ms"] = (windows.mapped_at - exec_at) * 1000
        result["field_ms"] = (shown[0] - exec_at) * 1000
        result["field_not_before_ms"] = (shown[1] - exec_at) * 1000 if shown[1] else None
        result["xwd_reads_ms"] = [((b - exec_at) * 1000, (e - exec_at) * 1000, ok)
                                  for b, e, ok in field.reads]

        result.update(measure_idle(program, args.idle, args.idle_floor))

        window = session.window()  # found, activated through the window manager
        latencies, wrong, period = measure_clicks(session, window, args.clicks, seed=number)
        result["clicks_ms"] = latencies
        result["pass_ms"] = period
        result["wrong_messages"] = [(x_, y_, g.decode(errors="replace"), e.decode())
                                    for x_, y_, g, e in wrong]
        status = program.proc.poll()
        if status is not None:
            raise RuntimeError("the program ended during the run (status %d)" % status)
    finally:
        rig.run()
    return result


# ---- the table ----------------------------------------------------------------------

def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def fmt(value, digits):
    return "%.*f" % (digits, value)


def table(rows):
    """rows: (figure, unit, digits, values, goal text, goal test on the median or None)."""
    lines = ["| figure | median | spread (min – max) | goal | met |", "|---|---|---|---|---|"]
    for figure, unit, digits, values, goal, test in rows:
        s = summary(values)
        if s is None:
            lines.append("| %s | – | – | %s | not measured |" % (figure, goal))
            continue
        med, lo, hi = s
        verdict = "" if test is None else ("yes" if test(med, hi) else "**no**")
        lines.append("| %s | %s %s | %s – %s | %s | %s |"
                     % (figure, fmt(med, digits), unit, fmt(lo, digits), fmt(hi, digits), goal, verdict))
    return "\n".join(lines)


def report(results, bench, clicks_per_run, idle_seconds):
    runs = len(results)
    draw = [v for v, unit in bench.get("drawField", [])]
    draw_unit = bench["drawField"][0][1] if bench.get("drawField") else "us"
    draw_ms = [v / 1000 if draw_unit == "us" else v for v in draw]
    pick = [v for v, unit in bench.get("pickAndReadout", [])]

    def per_run(key):
        return [r.get(key) for r in results]

    def wakeups(role):
        return [sum(t["wakeups_per_s"] for t in r["threads"][role]) if role in r.get("threads", {}) else None
                for r in results]

    roles = sorted({role for r in results for role in r.get("threads", {})},
                   key=lambda k: (k != "program", k != "display", k))
    click_medians = [summary(r["clicks_ms"])[0] if summary(r["clicks_ms"]) else None for r in results]
    click_maxes = [summary(r["clicks_ms"])[2] if summary(r["clicks_ms"]) else None for r in results]
    all_clicks = [v for r in results for v in r["clicks_ms"] if v is not None]
    missed = sum(1 for r in results for v in r["clicks_ms"] if v is None)

    rows = [
        ("field drawing (Google Benchmark, no window)", "ms", 3, draw_ms, "under 1 ms",
         lambda m, hi: m < 1),
        ("pick step and readout (Google Benchmark)", "ns", 0, pick, "–", None),
        ("exec → window mapped", "ms", 1, per_run("mapped_ms"), "–", None),
        ("exec → whole field on screen", "ms", 1, per_run("field_ms"), "under 100 ms",
         lambda m, hi: m < 100),
        ("idle CPU, %.0f s after the field" % idle_seconds, "% of a core", 4, per_run("cpu_percent"), "under 0.05 %",
         lambda m, hi: m < 0.05),
    ]
    floors = [r["floor"] for r in results if r.get("floor")]
    if floors:
        rows.append(("idle floor: a bare thread waking as the loop does, beside it", "% of a core", 4,
                     [f["cpu_percent"] for f in floors], "(the machine's cost of 10 wake-ups/s)", None))
    for role in roles:
        goal, test = "–", None
        if role == "display":
            goal, test = "none without an event or a change", lambda m, hi: m < 0.5
        elif role == "program":
            # One sleep per 100 ms pass; a second wake-up in a pass doubles it.
            goal, test = "the loop's own, about 10/s", lambda m, hi: m <= 11
        rows.append(("wake-ups/s while idle: %s thread" % role, "/s", 2, wakeups(role), goal, test))
    rows += [
        ("peak memory VmHWM after %.0f s" % idle_seconds, "MB", 1, [r["vmhwm_kb"] / 1024 for r in results],
         "under 15 MB", lambda m, hi: m < 15),
        ("click → last byte, median of %d" % clicks_per_run, "ms", 1, click_medians, "under 65 ms",
         lambda m, hi: m < 65),
        ("click → last byte, maximum of %d" % clicks_per_run, "ms", 1, click_maxes, "under 115 ms",
         lambda m, hi: hi < 115),
    ]
    out = ["huelink benchmarks: %d run(s), %s" % (runs, time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())),
           "", table(rows), ""]
    if all_clicks:
        out.append("all %d clicks: median %.1f ms, max %.1f ms; %d click(s) without a message; "
                   "the loop's pass took %.1f ms (median)"
                   % (len(all_clicks), statistics.median(all_clicks), max(all_clicks), missed,
                      statistics.median(r["pass_ms"] for r in results)))
    if floors:
        out.append("one wake-up costs this machine about %.0f µs of CPU (median of the bare sleeper)"
                   % statistics.median(f["us_per_wakeup"] for f in floors if f["us_per_wakeup"]))
    late = [r["field_ms"] - r["field_not_before_ms"] for r in results if r.get("field_not_before_ms")]
    if late:
        out.append("field on screen: the time given is the end of the first read that showed it; "
                   "it appeared at most %.1f ms earlier (median)" % statistics.median(late))
    wrong = [w for r in results for w in r["wrong_messages"]]
    if wrong:
        out.append("WRONG MESSAGES (x, y, got, expected): %r" % wrong[:5])
    out.append("the maximum's verdict uses the largest maximum of all runs; every other verdict the median")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--core-bench", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle", type=float, default=30.0, help="seconds of idle measurement")
    parser.add_argument("--clicks", type=int, default=50)
    parser.add_argument("--idle-floor", help="a bare 10 wake-ups/s sleeper to measure beside the program")
    parser.add_argument("--json", help="also write every figure of every run here")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)

    log("core benchmarks: %d repetitions" % args.runs)
    bench = core_benchmarks(args.core_bench, args.runs)
    results = []
    for n in range(1, args.runs + 1):
        log("run %d of %d: start-up, %.0f s idle, %d clicks" % (n, args.runs, args.idle, args.clicks))
        results.append(one_run(args, n))
        r = results[-1]
        log("  mapped %.1f ms, field %.1f ms, idle %.4f %%, VmHWM %d kB, clicks median %.1f ms"
            % (r["mapped_ms"], r["field_ms"], r["cpu_percent"], r["vmhwm_kb"],
               statistics.median([v for v in r["clicks_ms"] if v is not None] or [0])))
        for role, ts in r["threads"].items():
            for t in ts:
                log("    %-16s tid %d in %-15s %7.2f wake-ups/s %6.2f preempted/s %8.2f ms CPU"
                    % (role, t["tid"], t["blocked in"], t["wakeups_per_s"], t["preempted_per_s"],
                       t["cpu_ms"]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"core": bench, "runs": results}, f, indent=1)
    print(report(results, bench, args.clicks, args.idle))


if __name__ == "__main__":
    main()
