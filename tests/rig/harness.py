"""The program as a user meets it: X server, window manager, port, program.

Each test gets its own X server (Xvfb on a display number the server picks
itself, so parallel runs never collide) with a real window manager (openbox),
and its own copy of the program in a fresh folder, with a huelink.ini and a
`com1` link to a pseudo-terminal that the test reads, as the board would.
Input goes through the X server (XTEST, via xdotool), pixels come back from
the X server (xwd), the window is closed through the window manager (wmctrl).
Nothing here sleeps a fixed time to wait for something: every wait is for a
condition, with a deadline. The only timed pauses shape input (how long a
button is held, how far apart two presses are), because the program samples
the mouse once per 100 ms pass.

Typical use in a unittest.TestCase (`from rig import field_model, harness`):

    s = harness.start(self)                   # X server, WM, port, program
    win = s.window()                          # found, mapped, activated
    win.wait_for_image(field_model.colour_field(), 60)
    win.click_at(10, 20)                      # or hold=0.03, or press()/release()
    self.assertEqual(s.port.wait_messages(1), [b"..."])
    win.key("a")
    self.assertEqual(s.program.wait_exit(), 0)

Everything start() makes is torn down by the test's cleanups, pass or fail.
Building blocks, usable on their own: XServer, PtyPort, Program, Window,
find_window, Session. For rigs built on this one (Wine, the virtual board,
the benchmarks): track(), temp_folder() and remove_folder() put a process or
a folder in the care of the interrupt handler; stop_process() ends one;
end_program() is start()'s teardown of the program.

The program under test: `--program PATH` on the test file's command line
(see main()), or the environment variable HUELINK_PROGRAM.
"""

import argparse
import grp
import os
import pwd
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

__all__ = ["end_on_signals", "DEADLINE", "PRESS_SPACING", "PROGRAM", "Image", "Program", "ProgramEnded", "PtyPort",
           "PluggedBoard", "Session", "Timeout", "Window", "XServer", "clean_env", "end_program", "find_window",
           "main", "parse_ppm", "remove_folder", "run", "start", "stop_process", "temp_folder",
           "track", "wait_until"]

PROGRAM = os.environ.get("HUELINK_PROGRAM", "")

# Leak reports from the system's X11 and SDL libraries, not the program's.
LSAN_SUPPRESSIONS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                  "..", "lsan.supp"))

# The program looks at the mouse once per pass of about 100 ms, and a press
# counts only when the pass before saw the button up, in an active window,
# with the pointer inside. So the harness sends a press no sooner than this
# after the last release, activation or first pointer move into the window
# (three passes: room for a slow, loaded machine).
PRESS_SPACING = 0.3

# Default deadline for a condition; generous because sanitizer builds and
# parallel test runs are slow. Speed is never what a test asserts.
DEADLINE = 30.0

SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer",
                   b"WARNING: ThreadSanitizer", b"runtime error:",
                   b"ERROR: ThreadSanitizer")


# Everything the rig has started and not yet stopped, and its temporary
# folders: what an interrupted run (SIGTERM, SIGINT, SIGHUP) still cleans up.
_live_processes = set()
_live_folders = set()


def track(proc):
    """Returns `proc`, which an interrupted run will kill."""
    _live_processes.add(proc)
    return proc


def temp_folder(prefix):
    """A fresh temporary folder, which an interrupted run will remove."""
    path = tempfile.mkdtemp(prefix=prefix)
    _live_folders.add(path)
    return path


def remove_folder(path):
    """Removes a folder made by temp_folder()."""
    shutil.rmtree(path, ignore_errors=True)
    _live_folders.discard(path)


def _interrupted(signum, frame):
    # unittest would record the signal as one test's error and go on, and a
    # killed test run would leave X servers behind: end everything and exit.
    for proc in list(_live_processes):
        try:
            proc.kill()
        except OSError:
            pass
    for path in list(_live_folders):
        shutil.rmtree(path, ignore_errors=True)
    os._exit(128 + signum)


class Timeout(AssertionError):
    """A condition did not come true before its deadline (a test failure)."""


class ProgramEnded(AssertionError):
    """The program ended while a test still waited on it."""


def wait_until(condition, timeout=DEADLINE, what="condition", interval=0.02):
    """Calls condition() until it returns something true; returns that value.
    Raises Timeout naming `what` (and the last exception, if any) when the
    deadline passes. An AssertionError from the condition ends the wait at
    once; any other exception counts as "not yet"."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last_error = None
        except AssertionError:
            raise
        except Exception as e:  # the condition may fail while things start up
            last_error = e
        if time.monotonic() >= deadline:
            detail = " (last error: %r)" % (last_error,) if last_error else ""
            raise Timeout("timed out after %.1f s waiting for %s%s" % (timeout, what, detail))
        time.sleep(interval)


def run(args, env=None, timeout=20, check=True, input=None):
    """Runs a helper tool (xdotool, xwininfo, ...) with a deadline; returns
    its CompletedProcess with stdout as bytes."""
    p = subprocess.run(args, env=env, input=input, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=timeout)
    if check and p.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), p.returncode,
                                                   p.stderr.decode(errors="replace").strip()))
    return p


def stop_process(proc, grace=5.0):
    """Ends a process this rig started: SIGTERM, then SIGKILL after `grace`."""
    if proc is None:
        return
    if proc.poll() is not None:
        _live_processes.discard(proc)
        return
    try:
        proc.terminate()
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(grace)
    except ProcessLookupError:
        pass
    _live_processes.discard(proc)


def clean_env(extra=None):
    """The environment for programs under test: ours without anything that
    would steer SDL or the window system elsewhere, and with a configuration
    folder that does not exist, plus `extra`."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER",
                 "SDL_DISKAUDIOFILE", "SDL_VIDEO_X11_WMCLASS", "XAUTHORITY", "GDK_SCALE"):
        env.pop(name, None)
    # The user's own settings folder (~/.config/huelink) must not stand in
    # for a settings file a test leaves out; a test that wants one sets it.
    env["XDG_CONFIG_HOME"] = os.path.join(os.path.sep, "nonexistent", "huelink-tests")
    # Sanitizer builds: keep any options the caller set.
    opts = env.get("LSAN_OPTIONS", "")
    env["LSAN_OPTIONS"] = ((opts + ":" if opts else "")
                           + "suppressions=%s:print_suppressions=0" % LSAN_SUPPRESSIONS)
    if extra:
        env.update(extra)
    return env


class XServer:
    """Xvfb on a free display (1024x768x24), and openbox on it unless
    window_manager=False; `server_args` go to Xvfb as well (such as
    "-extension", "RANDR" for a server without it). `env` is an environment
    with DISPLAY set."""

    def __init__(self, window_manager=True, screen="1024x768x24", server_args=()):
        self.xvfb = self.wm = None
        self._fds = []
        self.log_dir = temp_folder("huelink-x-")
        read_end, write_end = os.pipe()
        try:
            # -displayfd: the server picks an unused display number and
            # writes it to the pipe once it accepts connections.
            self.xvfb = track(subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                 "-nolisten", "tcp", "-noreset", *server_args],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=self._log_file("xvfb.log"),
                start_new_session=True))
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + DEADLINE
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(left, 0))
                if not ready:
                    raise Timeout("Xvfb did not report its display number")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb exited: " + self._log("xvfb.log"))
                number += chunk
            self.display = ":" + number.decode().strip()
            self.env = clean_env({"DISPLAY": self.display})
            wait_until(lambda: run(["xdpyinfo"], self.env, check=False).returncode == 0,
                       what="the X server to answer")
            if window_manager:
                # openbox sets its EWMH check window before it is ready to
                # manage windows; --startup runs once it is.
                ready = os.path.join(self.log_dir, "openbox.ready")
                self.wm = track(subprocess.Popen(
                    ["openbox", "--sm-disable", "--startup", "touch " + ready],
                    env=self.env, stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL, stderr=self._log_file("openbox.log"),
                    start_new_session=True))
                wait_until(lambda: os.path.exists(ready) or self.wm.poll() is not None,
                           what="openbox to start")
                if self.wm.poll() is not None:
                    raise RuntimeError("openbox exited: " + self._log("openbox.log"))
        except BaseException:
            if write_end is not None:
                os.close(write_end)
            self.close()
            raise
        finally:
            os.close(read_end)

    def _log_file(self, name):
        # A raw descriptor for Popen's stderr; the child gets its own copy,
        # ours is closed in close().
        fd = os.open(os.path.join(self.log_dir, name), os.O_WRONLY | os.O_CREAT, 0o644)
        self._fds.append(fd)
        return fd

    def _log(self, name):
        try:
            with open(os.path.join(self.log_dir, name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def tool(self, *args, timeout=20, check=True):
        """Runs an X client tool on this display."""
        return run(list(args), self.env, timeout=timeout, check=check)

    def close(self):
        stop_process(self.wm)
        stop_process(self.xvfb)
        for fd in self._fds:
            os.close(fd)
        self._fds = []
        remove_folder(self.log_dir)


class PtyPort:
    """A pseudo-terminal standing in for the board's serial port. The program
    opens `slave_path` (through the com1 link); a thread reads everything it
    writes from the master, so its writes never block.

    data(): all bytes received so far. messages(): them split at LF.
    wait_after(offset, timeout): the bytes past the first `offset`, as soon
    as there are any (a long run reads its stream in steps, without copying
    all of it at every look).
    termios(): the line settings the program left on the port, as
    termios.tcgetattr gives them ([iflag, oflag, cflag, lflag, ispeed, ospeed, cc]).
    release_slave(): let the master see the program's close as a hang-up.

    A board that stops reading for a while: pause() stops the reader,
    leave_room(k) then fills the port's buffers through the rig's own slave
    descriptor until the program's next write can take only `k` bytes, and
    resume() lets the reader catch up. The filler is FILLER bytes, which no
    colour message holds; once there has been filler, the reader leaves it
    out of data().
    """

    FILLER = b"x"

    def __init__(self):
        self.master, self._slave = os.openpty()
        # Keep our slave descriptor open: without it, reads on the master fail
        # with EIO whenever the program has the port closed.
        self.slave_path = os.ttyname(self._slave)
        self._data = bytearray()
        self._times = []  # (monotonic time, total bytes after this read)
        self._lock = threading.Lock()
        self._arrived = threading.Condition(self._lock)
        self._stop = threading.Event()
        self._reading = threading.Event()  # cleared: paused
        self._reading.set()
        self._idle = threading.Event()     # set while the paused reader reads nothing
        self._filtered = False
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while not self._stop.is_set():
            if not self._reading.is_set():
                self._idle.set()
                self._reading.wait(0.05)
                continue
            self._idle.clear()
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready or not self._reading.is_set():
                continue
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                # EIO: no slave is open (after release_slave()); the master
                # stays readable, so wait instead of spinning.
                self._stop.wait(0.02)
                continue
            self._received(chunk)

    def _received(self, chunk):
        with self._lock:
            if self._filtered:
                chunk = chunk.replace(self.FILLER, b"")
            self._data += chunk
            self._times.append((time.monotonic(), len(self._data)))
            self._arrived.notify_all()

    def pause(self):
        """Stops reading, as a board that is busy; returns once the reader has stopped."""
        self._idle.clear()
        self._reading.clear()
        self._idle.wait()

    def resume(self):
        self._reading.set()

    def _fill(self, fd, limit=None):
        """Writes filler through `fd` until the port takes no more, or until
        `limit` bytes; returns how many it took. Narrows its writes down to
        single bytes, so that the last buffer the kernel gave is full."""
        written, chunk = 0, 4096
        while limit is None or written < limit:
            size = chunk if limit is None else min(chunk, limit - written)
            try:
                written += os.write(fd, self.FILLER * size)
                continue
            except BlockingIOError:
                pass
            if select.select([], [fd], [], 0.3)[1]:
                continue  # the kernel made room after all
            if chunk == 1:
                break
            chunk = max(1, chunk // 4)
        return written

    def _drain(self):
        """Reads everything the master holds (while paused), keeping what is not filler."""
        while True:
            time.sleep(0.05)  # the kernel moves what is queued on in steps
            if not select.select([self.master], [], [], 0.3)[0]:
                return
            self._received(os.read(self.master, 65536))

    def leave_room(self, room):
        """While paused: fills the port's buffers so that the program's next
        write takes only `room` bytes (or fewer, if the program writes
        meanwhile). The kernel frees its buffers in steps, so the full
        measure is taken first, by filling and draining once, then all but
        `room` of it is filled again the same way."""
        assert not self._reading.is_set(), "leave_room() needs pause() first"
        with self._lock:
            self._filtered = True
        fd = os.open(self.slave_path, os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            # The first fill after the reader stopped meets buffers in any
            # state; after a fill and a drain they are in the same one each
            # time, so the second measure holds for the third fill.
            for _ in range(2):
                full = self._fill(fd)
                self._drain()
            self._fill(fd, max(full - room, 0))
        finally:
            os.close(fd)
        return full

    def data(self):
        with self._lock:
            return bytes(self._data)

    def wait_after(self, offset, timeout):
        """The bytes received past the first `offset`; waits up to `timeout`
        seconds for some to arrive (b"" when none did)."""
        with self._arrived:
            self._arrived.wait_for(lambda: len(self._data) > offset, timeout)
            return bytes(self._data[offset:])

    def messages(self):
        """The complete LF-terminated messages received, without their LF."""
        return self.data().split(b"\n")[:-1]

    def last_arrival(self):
        """Monotonic time of the most recent read, or None."""
        with self._lock:
            return self._times[-1][0] if self._times else None

    def wait_for(self, predicate, timeout=DEADLINE, what="bytes on the port"):
        """Waits until predicate(all bytes so far) is true; returns the bytes."""
        return wait_until(lambda: (lambda d: d if predicate(d) else None)(self.data()),
                          timeout, what)

    def wait_messages(self, count, timeout=DEADLINE):
        """Waits until `count` messages have arrived; returns the messages."""
        wait_until(lambda: len(self.messages()) >= count, timeout,
                   "%d message(s) on the port, have %r" % (count, self.data()))
        return self.messages()

    def termios(self):
        return termios.tcgetattr(self.master)

    def release_slave(self):
        """Closes the rig's own slave descriptor, so that the program's close
        of the port shows on the master as a hang-up (reads fail with EIO)."""
        if self._slave is not None:
            try:
                os.close(self._slave)
            except OSError:
                pass  # already closed by hand
            self._slave = None

    def close(self):
        self._stop.set()
        self._thread.join(5)
        self.release_slave()
        try:
            os.close(self.master)
        except OSError:
            pass  # a test that unplugs the board closes it itself


class PluggedBoard:
    """A board that is unplugged and plugged back in behind the link
    `link_path` (a program's comN), as /dev/serial/by-id follows a replugged
    board; `port` is its PtyPort while plugged in, None while away.

    unplug() closes the master and the rig's own slave descriptor, which
    leaves the program's descriptor hung up, as a USB unplug does, and
    leaves the link dangling, as udev removes a board's /dev/serial/by-id
    name (the freed /dev/pts number is soon another pseudo-terminal's).
    plug() makes a new pseudo-terminal and re-points the link at it in one
    step; repoint(path) points the link at any other device."""

    def __init__(self, link_path, port=None):
        self.link_path, self.port = link_path, port

    def unplug(self):
        if self.port:
            if os.path.isdir(os.path.dirname(self.link_path)):
                self.repoint(self.link_path + ".unplugged")
            self.port.close()
            self.port = None

    def plug(self):
        self.unplug()
        self.port = PtyPort()
        self.repoint(self.port.slave_path)
        return self.port

    def repoint(self, target):
        temporary = self.link_path + ".new"
        os.symlink(target, temporary)
        os.replace(temporary, self.link_path)

    close = unplug


def user_group(user):
    """The name of `user`'s primary group."""
    return grp.getgrgid(pwd.getpwnam(user).pw_gid).gr_name


# For Program's stdout_fd: a standard descriptor that is closed.
CLOSED = "closed"


class Program:
    """The program, copied as `name` into a fresh folder with a huelink.ini
    holding `ini` (bytes; None: no settings file) and, when `port` is given,
    a `com1` symlink to its pseudo-terminal. `files` maps further names in
    the folder to bytes (a plain file), to ("symlink", target), to ("fifo",)
    (a named pipe, which nothing writes to) or to ("folder",).

    With `subfolder`, all of these are in that folder inside the fresh one,
    which stays the working directory. Started with `args` after its path,
    with `env` (normally an XServer's) plus `extra_env`, through `launcher`
    (a command that runs the program given to it, such as ["wine"]) when
    given; stdout and stderr go to files read by stdout()/stderr();
    `stdout_fd` and `stderr_fd`, when given, are the program's standard
    output and error instead (CLOSED: the descriptor is closed).
    `user`, when given, is the account it runs as (through setpriv, without
    any supplementary group), for what only a user who is not root meets.
    wait_exit(t) gives the exit status (negative: killed by that signal)."""

    def __init__(self, env, program=None, ini=b"COM1:9600\n", port=None, name="huelink",
                 files=None, extra_env=None, subfolder=None, launcher=(), args=(), stdout_fd=None, stderr_fd=None,
                 user=None):
        program = program or PROGRAM
        if not program:
            raise RuntimeError("no program: pass --program PATH or set HUELINK_PROGRAM")
        self.folder = temp_folder("huelink-run-")
        home = self.folder
        if subfolder:
            home = os.path.join(self.folder, subfolder)
            os.mkdir(home)
        self.path = os.path.join(home, name)
        try:
            os.link(program, self.path)
        except OSError:
            shutil.copy2(program, self.path)
        if ini is not None:
            with open(os.path.join(home, "huelink.ini"), "wb") as f:
                f.write(ini)
        if port is not None:
            os.symlink(port.slave_path, os.path.join(home, "com1"))
        for fname, content in (files or {}).items():
            target = os.path.join(home, fname)
            if isinstance(content, tuple) and content[0] == "symlink":
                os.symlink(content[1], target)
            elif content == ("fifo",):
                os.mkfifo(target)
            elif content == ("folder",):
                os.mkdir(target)
            else:
                with open(target, "wb") as f:
                    f.write(content)
        if user:
            # Run as `user` (a name such as "nobody"), who must reach the folder.
            os.chmod(self.folder, 0o755)
            if subfolder:
                os.chmod(home, 0o755)
            launcher = ["setpriv", "--reuid=" + user, "--regid=" + user_group(user), "--clear-groups",
                        *launcher]
        self._out = open(os.path.join(self.folder, "stdout.txt"), "w+b")
        self._err = open(os.path.join(self.folder, "stderr.txt"), "w+b")
        run_env = dict(env)
        run_env.update(extra_env or {})
        self.started = time.monotonic()
        stdout = self._out if stdout_fd is None else subprocess.DEVNULL if stdout_fd == CLOSED else stdout_fd
        self.proc = track(subprocess.Popen([*launcher, self.path, *args], cwd=self.folder, env=run_env,
                                            stdin=subprocess.DEVNULL, stdout=stdout,
                                            stderr=self._err if stderr_fd is None else stderr_fd,
                                            preexec_fn=(lambda: os.close(1)) if stdout_fd == CLOSED else None,
                                            start_new_session=True))
        self.pid = self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=DEADLINE):
        """The exit status once the program has ended; Timeout if it runs on."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("the program did not end within %.1f s" % timeout) from None

    def signal(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)

    def _read(self, f):
        f.flush()
        f.seek(0)
        return f.read()

    def stdout(self):
        return self._read(self._out)

    def stderr(self):
        return self._read(self._err)

    def sanitizer_report(self):
        """The sanitizer report on stderr, or "" when there is none."""
        err = self.stderr()
        return err.decode(errors="replace") if any(m in err for m in SANITIZER_MARKS) else ""

    def status(self, key):
        """A field of /proc/PID/status (e.g. "VmHWM"), as its text."""
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return line.split(":", 1)[1].strip()
        return None

    def cpu_seconds(self):
        """CPU time the process's live threads have used so far, to the
        nanosecond (the scheduler's run times; /proc/PID/stat counts only
        whole clock ticks)."""
        total = 0
        task_dir = "/proc/%d/task" % self.pid
        for tid in os.listdir(task_dir):
            try:
                with open(os.path.join(task_dir, tid, "schedstat")) as f:
                    total += int(f.read().split()[0])
            except OSError:
                pass  # the thread ended meanwhile
        return total / 1e9

    def stop(self):
        """Ends the program if it still runs: SIGTERM, then SIGKILL."""
        stop_process(self.proc, grace=10.0)

    def close(self):
        self.stop()
        self._out.close()
        self._err.close()
        remove_folder(self.folder)


class Image:
    """An RGB image: width, height, data (bytes, 3 per pixel, top row first)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        p = (y * self.width + x) * 3
        return tuple(self.data[p:p + 3])

    def crop(self, x, y, w, h):
        rows = [self.data[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3]
                for r in range(h)]
        return b"".join(rows)


def parse_ppm(blob):
    """A binary (P6, 8-bit) PPM as an Image."""
    fields, pos = [], 0
    while len(fields) < 4:
        while blob[pos:pos + 1].isspace():
            pos += 1
        if blob[pos:pos + 1] == b"#":
            pos = blob.index(b"\n", pos) + 1
            continue
        end = pos
        while not blob[end:end + 1].isspace():
            end += 1
        fields.append(blob[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit P6 image: %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    data = blob[pos + 1:pos + 1 + width * height * 3]
    if len(data) != width * height * 3:
        raise ValueError("short image data")
    return Image(width, height, data)


class Window:
    """The program's top-level window on an XServer, by its X window id.
    With `program` given, waits on the window fail at once when it ends."""

    def __init__(self, x, wid, program=None):
        self.x, self.id, self.program = x, str(wid), program
        # Earliest time for the next press: a pass must first see the button
        # up with the window active and the pointer inside (see PRESS_SPACING).
        self._press_after = 0.0
        self._pointer_placed = False

    def _settle(self):
        self._press_after = max(self._press_after, time.monotonic() + PRESS_SPACING)

    def info(self):
        """xwininfo's fields as a dict ("Width", "Height", "Map State", ...)."""
        out = self.x.tool("xwininfo", "-id", self.id).stdout.decode()
        fields = {}
        for line in out.splitlines():
            if ":" in line:
                k, v = line.split(":", 1)
                fields[k.strip()] = v.strip()
        return fields

    def size(self):
        i = self.info()
        return int(i["Width"]), int(i["Height"])

    def position(self):
        """Client area's top-left corner on the screen."""
        i = self.info()
        return int(i["Absolute upper-left X"]), int(i["Absolute upper-left Y"])

    def mapped(self):
        return self.info().get("Map State") == "IsViewable"

    def title(self):
        return self.x.tool("xdotool", "getwindowname", self.id).stdout.decode().rstrip("\n")

    def prop(self, name):
        return self.x.tool("xprop", "-id", self.id, name).stdout.decode()

    def pixels(self):
        """The window's client area as the X server holds it, as an Image."""
        xwd = subprocess.Popen(["xwd", "-silent", "-id", self.id], env=self.x.env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            conv = run(["/usr/bin/convert", "xwd:-", "ppm:-"], self.x.env,
                       input=xwd.communicate(timeout=20)[0])
        finally:
            stop_process(xwd)
        if xwd.returncode != 0:
            raise RuntimeError("xwd failed")
        return parse_ppm(conv.stdout)

    def wait_for_image(self, expected, timeout=DEADLINE, what="the expected image"):
        """Waits until the window shows exactly `expected` (RGB bytes of the
        whole client area); on timeout the failure lists where it differs."""
        last = [None]

        def shows():
            if self.program is not None and not self.program.running():
                raise ProgramEnded("the program ended (status %s) while waiting for %s; "
                                   "stderr: %r" % (self.program.proc.returncode, what,
                                                   self.program.stderr()))
            last[0] = self.pixels()
            return last[0].data == expected

        try:
            wait_until(shows, timeout, what)
        except Timeout as e:
            if last[0] is None:
                raise
            diff, total = _differences(last[0], expected)
            raise Timeout("%s; %s pixels differ, first (x, y, shown, expected): %s"
                          % (e, total, diff)) from None
        return last[0]

    def activate(self):
        """Activates the window through the window manager, waits for focus."""
        self.x.tool("xdotool", "windowactivate", "--sync", self.id)
        wait_until(lambda: self.x.tool("xdotool", "getactivewindow").stdout.strip()
                   == self.id.encode(), what="the window to be active")
        self._settle()  # activation clears the button mask

    def minimise(self):
        self.x.tool("xdotool", "windowminimize", "--sync", self.id)

    def move(self, x, y):
        """Moves the pointer to client pixel (x, y)."""
        self.x.tool("xdotool", "mousemove", "--window", self.id, str(x), str(y))
        if not self._pointer_placed:  # the pointer may just have come in
            self._pointer_placed = True
            self._settle()

    def _space_press(self):
        wait = self._press_after - time.monotonic()
        if wait > 0:
            time.sleep(wait)

    def press(self, button=1):
        """Button down (xdotool mousedown), spaced from what came before."""
        self._space_press()
        self.x.tool("xdotool", "mousedown", str(button))

    def release(self, button=1):
        self.x.tool("xdotool", "mouseup", str(button))
        self._settle()

    def click(self, button=1):
        """Press and release at once (xdotool click)."""
        self._space_press()
        self.x.tool("xdotool", "click", str(button))
        self._settle()

    def click_at(self, x, y, button=1, hold=None):
        """Moves to (x, y), then clicks; with `hold` (seconds) the button is
        held that long between press and release."""
        self.move(x, y)
        if hold is None:
            self.click(button)
        else:
            self.press(button)
            time.sleep(hold)
            self.release(button)

    def key(self, *names):
        """Types keys through the X server to the focused window (not
        `key --window`, which would send synthetic events)."""
        self.x.tool("xdotool", "key", *names)


def assert_fixed_and_centred(test, win, size=(640, 256), screen=(1024, 768)):
    """That `win`'s client area is `size` (width, height; the program's
    640 x 256 unless scaled), that it asks the window manager for exactly
    that size (not resizable, no sizing border, maximising keeps it), and
    stands centred on a screen of `screen`, give or take the frame."""
    width, height = size
    test.assertEqual(win.size(), size)
    hints = win.prop("WM_NORMAL_HINTS")
    test.assertRegex(hints, r"minimum size: %d by %d" % size)
    test.assertRegex(hints, r"maximum size: %d by %d" % size)
    x, y = win.position()
    test.assertLessEqual(abs(x + width // 2 - screen[0] // 2), 40, (x, y))
    test.assertLessEqual(abs(y + height // 2 - screen[1] // 2), 40, (x, y))


def find_window(x, program, name="huelink", timeout=DEADLINE):
    """Finds the program's mapped window by its title and waits until it is
    viewable; fails at once if the program ends first."""
    def look():
        if not program.running():
            raise ProgramEnded("the program ended (status %s) before its window showed; "
                                 "stderr: %r" % (program.proc.returncode, program.stderr()))
        out = x.tool("xdotool", "search", "--name", "^%s$" % name, check=False).stdout.split()
        for wid in out:
            w = Window(x, wid.decode(), program)
            try:
                if w.mapped():
                    return w
            except RuntimeError:
                pass  # the window went away between search and query
        return None

    deadline = time.monotonic() + timeout
    while True:
        w = look()
        if w:
            return w
        if time.monotonic() >= deadline:
            raise Timeout("no mapped window named %r within %.1f s" % (name, timeout))
        time.sleep(0.02)


class Session:
    """What start() made: x (XServer), port (PtyPort or None), program."""

    def __init__(self, x, port, program):
        self.x, self.port, self.program = x, port, program
        self._window = None

    def window(self, title="huelink", activate=True):
        """The program's window, found by its title, mapped and (by default)
        activated through the window manager."""
        if self._window is None:
            self._window = find_window(self.x, self.program, title)
            if activate:
                self._window.activate()
        return self._window


def start(test, ini=b"COM1:9600\n", port=True, name="huelink", files=None,
          extra_env=None, window_manager=True, screen="1024x768x24"):
    """Starts an X server (its screen `screen`), openbox, a pty port (unless
    port=False) and the program for `test` (a unittest.TestCase), registering
    their teardown with test.addCleanup. Returns a Session."""
    x = XServer(window_manager=window_manager, screen=screen)
    test.addCleanup(x.close)
    pty = PtyPort() if port else None
    if pty:
        test.addCleanup(pty.close)
    program = Program(x.env, ini=ini, port=pty, name=name, files=files, extra_env=extra_env)
    test.addCleanup(end_program, test, program)
    return Session(x, pty, program)


def end_program(test, program):
    """Stops the program (SIGTERM ends it through its close path), then fails
    `test` (anything with a fail(message)) on any sanitizer report the
    program wrote, at exit included; removes its folder either way."""
    try:
        program.stop()
        report = program.sanitizer_report()
        if report:
            test.fail("sanitizer report from the program:\n" + report)
    finally:
        program.close()


def main():
    """Entry point of a test file: `python3 test_x.py --program PATH [unittest args]`."""
    global PROGRAM
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--program")
    args, rest = parser.parse_known_args()
    if args.program:
        PROGRAM = os.path.abspath(args.program)
    end_on_signals()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


def end_on_signals():
    """An interrupted test run (SIGTERM, SIGINT, SIGHUP) still ends every
    process and folder the rig made."""
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _interrupted)


def _differences(image, expected, limit=8):
    """Up to `limit` (x, y, shown RGB, expected RGB) and the count of pixels
    where `image` differs from the RGB bytes `expected`."""
    if len(image.data) != len(expected):
        return "image is %dx%d" % (image.width, image.height), "all"
    found, total = [], 0
    data = image.data
    for p in range(0, len(expected), 3):
        if data[p:p + 3] != expected[p:p + 3]:
            total += 1
            if len(found) < limit:
                n = p // 3
                found.append((n % image.width, n // image.width,
                              tuple(data[p:p + 3]), tuple(expected[p:p + 3])))
    return found, total
