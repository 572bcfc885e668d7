"""How the program ends, whatever its port does: a key, the close button or
an ending signal ends it at once even while a write waits on a board that
takes nothing, and while the open of its port or of its settings file, or the
read of that file, blocks; SIGTERM, SIGINT and SIGHUP end it through its close
path with status 0, from the very start of the program (one that comes before
the port's open starts leaves the port unopened), unless it was started with
the signal ignored (nohup); a standard error nobody reads any more does not
kill it. A display that goes away (the X server ends, the connection is
killed, the window is destroyed by another program) ends it with status 1 and
the port let go, so that the next user opens it.

Run: PYTHONPATH=tests python3 tests/e2e/test_ending.py --program build/huelink
"""

import os
import signal
import subprocess
import sys
import termios
import time
import unittest

from rig import field_model, harness
from rig.blocking_device import BlockingDevice
from test_display import absent_display
from test_link import LinkSession, master_hung_up

FIELD_DEADLINE = 60.0

# At 10 bit/s the two writes of a message may wait 27 s and 3 s for a board
# that takes nothing: that long the program would hold its end up.
SLOW_LINE = b"COM3:10\n"
WRITE_BOUND = 30.0
# "Well under the bound": the end itself takes a pass and a close.
QUICK_END = 5.0


def measured(what, seconds):
    print("\n[ measured ] %s: %.2f s" % (what, seconds), file=sys.stderr, flush=True)


def signal_handled(pid, sig):
    """True once the process `pid` catches `sig` (SigCgt of /proc/PID/status)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("SigCgt:"):
                return bool(int(line.split()[1], 16) & (1 << (sig - 1)))
    return False


# The ways to ask for the end, for a session `s` and its window `win`.
ENDINGS = (
    ("a key", lambda s, win: win.key("q")),
    ("the close button", lambda s, win: s.x.tool("wmctrl", "-c", "huelink")),
    ("SIGTERM", lambda s, win: s.program.signal(signal.SIGTERM)),
)


class StalledBoardTest(unittest.TestCase):
    def stalled_session(self):
        """The program at 10 bit/s on a pty, its field shown, then the line's
        output suspended: from now on every write waits for its bound."""
        master, slave = os.openpty()  # nobody reads the master
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        s = LinkSession(self, SLOW_LINE, os.ttyname(slave))
        win = s.window()
        win.wait_for_image(field_model.colour_field(), FIELD_DEADLINE, "the whole colour field")
        termios.tcflow(slave, termios.TCOOFF)
        return s, win, master

    def test_a_key_the_close_button_or_a_signal_ends_it_during_a_stalled_write(self):
        for name, end in ENDINGS:
            with self.subTest(name):
                s, win, master = self.stalled_session()
                win.click_at(0, 0)
                # The pick shows its readout, then writes: the write now waits.
                want = field_model.field_with_readout("63,64,253")
                win.wait_for_image(want, what="the readout 63,64,253")
                asked = time.monotonic()
                end(s, win)
                status = s.program.wait_exit(WRITE_BOUND + harness.DEADLINE)
                took = time.monotonic() - asked
                measured("%s to the end, the write stalled at 10 bit/s" % name, took)
                self.assertEqual(status, 0)
                self.assertLess(took, QUICK_END, "the end waited for the stalled write")
                self.doCleanups()


class BlockingOpenTest(unittest.TestCase):
    def test_a_key_the_close_button_or_a_signal_ends_it_while_the_open_blocks(self):
        # The port is a device whose open blocks in the kernel until the
        # test lets it (a FUSE file of the rig's own): the window is up,
        # empty, and the program waits in the system's open call.
        for name, end in ENDINGS:
            with self.subTest(name):
                device = BlockingDevice()
                self.addCleanup(device.close)
                s = LinkSession(self, b"COM3:9600\n", device.path)
                win = s.window()
                device.wait_opening()
                asked = time.monotonic()
                end(s, win)
                status = s.program.wait_exit()
                took = time.monotonic() - asked
                measured("%s to the end, the open blocked" % name, took)
                self.assertEqual(status, 0)
                self.assertLess(took, QUICK_END, "the end waited for the open")
                self.assertEqual(s.program.stderr(), b"")  # given up, not failed: no report
                self.doCleanups()


class BlockingSettingsTest(unittest.TestCase):
    def test_a_key_the_close_button_or_a_signal_ends_it_while_the_settings_file_blocks(self):
        # huelink.ini on a file system that hangs (a network share whose
        # server is away, a FUSE file system that stopped answering): its
        # open, or its first read, waits in the kernel for as long as the
        # test likes. The window is up, and every ending still ends it.
        for hold in ("open", "read"):
            for name, end in ENDINGS:
                with self.subTest(hold=hold, ending=name):
                    # $XDG_CONFIG_HOME/huelink/huelink.ini, the folder a mount of its own.
                    device = BlockingDevice(name="huelink.ini", mount_name="huelink", hold=hold,
                                            content=b"COM3:9600\n")
                    self.addCleanup(device.close)
                    x = harness.XServer()
                    self.addCleanup(x.close)
                    program = harness.Program(x.env, ini=None, extra_env={"XDG_CONFIG_HOME": device.folder})
                    self.addCleanup(harness.end_program, self, program)
                    win = harness.find_window(x, program)
                    win.activate()
                    device.wait_opening()
                    s = harness.Session(x, None, program)
                    asked = time.monotonic()
                    end(s, win)
                    status = program.wait_exit()
                    took = time.monotonic() - asked
                    measured("%s to the end, the settings file's %s blocked" % (name, hold), took)
                    self.assertEqual(status, 0)
                    self.assertLess(took, QUICK_END, "the end waited for the settings file")
                    self.assertEqual(program.stderr(), b"")  # given up, not failed: no report
                    self.doCleanups()


def opens_as_nobody(path):
    """How a run by a user who is not root fares at opening `path`: "" when
    it opens, otherwise the shell's complaint (EBUSY while another program's
    exclusive mark is on the device)."""
    opener = subprocess.run(["setpriv", "--reuid=nobody", "--regid=" + harness.user_group("nobody"),
                             "--clear-groups", "sh", "-c", 'exec 3<>"$1"', "opener", path],
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
    return "" if opener.returncode == 0 else opener.stderr.decode(errors="replace").strip()


# The ways the display goes from under the program, for its X server `x`
# and its window `win`.
LOSSES = (
    ("the X server ends", lambda x, win: os.kill(x.xvfb.pid, signal.SIGKILL)),
    ("xkill", lambda x, win: x.tool("xkill", "-id", win.id)),
    ("another program destroys the window", lambda x, win: x.tool("xdotool", "windowclose", win.id)),
)


class LostDisplayTest(unittest.TestCase):
    def test_a_lost_display_ends_it_with_status_1_and_lets_go_of_the_port(self):
        # The board's side keeps the port open (the rig's own descriptor, as
        # a virtual board or a monitor does), so an exclusive mark left on it
        # would outlive the program and refuse the next user with EBUSY.
        for name, lose in LOSSES:
            with self.subTest(name):
                port = harness.PtyPort()
                self.addCleanup(port.close)
                os.chmod(port.slave_path, 0o666)
                s = LinkSession(self, b"COM3:9600\n", port.slave_path, port)
                win = s.window()
                win.wait_for_image(field_model.colour_field(), FIELD_DEADLINE, "the whole colour field")
                win.click_at(0, 0)
                self.assertEqual(port.wait_messages(1), [b"63,64,253"])
                self.assertNotEqual(opens_as_nobody(port.slave_path), "", "the port was not held while open")
                lose(s.x, win)
                self.assertEqual(s.program.wait_exit(), 1)
                own = [line for line in s.program.stderr().decode(errors="replace").splitlines()
                       if line.startswith("huelink: ")]
                self.assertEqual(len(own), 1, s.program.stderr())
                self.assertIn("display", own[0])
                self.assertEqual(opens_as_nobody(port.slave_path), "", "the port's exclusive mark outlived the run")
                self.doCleanups()


class SignalTest(unittest.TestCase):
    def drawn_with_port(self):
        port = harness.PtyPort()
        self.addCleanup(port.close)
        s = LinkSession(self, b"COM3:9600\n", port.slave_path, port)
        s.window().wait_for_image(field_model.colour_field(), FIELD_DEADLINE, "the whole colour field")
        return s, port

    def test_ending_signals_close_the_port_and_end_with_status_0(self):
        # SIGHUP: the terminal the program was started from has closed.
        # SIGQUIT keeps its usual effect.
        cases = ((signal.SIGTERM, 0), (signal.SIGINT, 0), (signal.SIGHUP, 0), (signal.SIGQUIT, -signal.SIGQUIT))
        for sig, expected in cases:
            with self.subTest(sig.name):
                s, port = self.drawn_with_port()
                port.release_slave()
                s.program.signal(sig)
                self.assertEqual(s.program.wait_exit(), expected)
                harness.wait_until(lambda: master_hung_up(port.master), what="the port to be closed")
                if expected == 0:
                    self.assertEqual((s.program.stdout(), s.program.stderr()), (b"", b""))
                self.doCleanups()

    def test_started_with_sighup_ignored_it_outlives_the_hangup(self):
        # As nohup starts it: whoever did asked for it to stay.
        former = signal.signal(signal.SIGHUP, signal.SIG_IGN)
        try:
            s, port = self.drawn_with_port()
        finally:
            signal.signal(signal.SIGHUP, former)
        s.program.signal(signal.SIGHUP)
        win = s.window()
        win.click_at(0, 0)
        self.assertEqual(port.wait_messages(1), [b"63,64,253"])
        self.assertTrue(s.program.running())
        win.key("q")
        self.assertEqual(s.program.wait_exit(), 0)

    def test_a_signal_during_start_up_ends_it_through_the_close_path(self):
        x = harness.XServer()
        self.addCleanup(x.close)
        port = harness.PtyPort()
        self.addCleanup(port.close)
        before = port.termios()
        # An X server that does not answer holds the program in start-up,
        # before its window exists, for as long as the test likes.
        os.kill(x.xvfb.pid, signal.SIGSTOP)
        try:
            program = harness.Program(x.env, port=port)
            self.addCleanup(harness.end_program, self, program)
            harness.wait_until(lambda: signal_handled(program.pid, signal.SIGTERM),
                               what="SIGTERM to be handled while the window is still being opened")
            program.signal(signal.SIGTERM)
        finally:
            os.kill(x.xvfb.pid, signal.SIGCONT)
        self.assertEqual(program.wait_exit(), 0)
        # The end was asked for before the port's open started, so the port
        # was never opened: its line settings are as they were, and a board
        # there was not reset (DTR) for nothing.
        self.assertEqual(port.termios(), before)
        self.assertEqual(program.stderr(), b"")


class ClosedStandardErrorTest(unittest.TestCase):
    def program_with_closed_stderr(self, env, **kwargs):
        """The program with its standard error a pipe whose reader has gone:
        every write to it fails (EPIPE, and SIGPIPE unless ignored)."""
        reader, writer = os.pipe()
        os.close(reader)
        try:
            program = harness.Program(env, stderr_fd=writer, **kwargs)
        finally:
            os.close(writer)
        self.addCleanup(harness.end_program, self, program)
        return program

    def test_without_an_x_server_it_still_exits_1(self):
        # It tells stderr why, which fails; the status says it anyway.
        program = self.program_with_closed_stderr(harness.clean_env({"DISPLAY": absent_display()}))
        self.assertEqual(program.wait_exit(), 1)

    def test_the_window_runs_on_and_ends_with_status_0(self):
        x = harness.XServer()
        self.addCleanup(x.close)
        # A BEL in the report's first line: a machine without sound may have
        # its sound library complain on stderr.
        program = self.program_with_closed_stderr(x.env, ini=b"\a:9600\n")
        win = harness.find_window(x, program)
        win.activate()
        # The BEL draws nothing and leaves the cursor where it is.
        report = [" Error opening :", " Check huelink.ini", " for COM port number and speed",
                  " Check Arduino connection"]
        win.wait_for_image(field_model.text_screen(report), what="the report")
        self.assertTrue(program.running())
        win.key("q")
        self.assertEqual(program.wait_exit(), 0)


class ClosedStandardDescriptorsTest(unittest.TestCase):
    def test_started_without_them_it_runs_sends_and_ends_on_a_key(self):
        # A launcher that closes standard input, output and error. On a
        # server without RANDR, Xlib says so on standard error as the window
        # opens; nothing the program made may stand in its place.
        x = harness.XServer(server_args=("-extension", "RANDR"))
        self.addCleanup(x.close)
        port = harness.PtyPort()
        self.addCleanup(port.close)
        program = harness.Program(x.env, port=port, launcher=("sh", "-c", 'exec "$0" "$@" 0<&- 1>&- 2>&-'))
        self.addCleanup(harness.end_program, self, program)
        win = harness.find_window(x, program)
        win.activate()
        win.wait_for_image(field_model.colour_field(), FIELD_DEADLINE, "the whole colour field")
        time.sleep(0.5)  # long enough for a stray byte to be taken as a signal
        self.assertTrue(program.running())
        win.click_at(0, 0)
        self.assertEqual(port.wait_messages(1), [b"63,64,253"])
        win.key("q")
        self.assertEqual(program.wait_exit(), 0)
        # And an ending signal still ends it through its close path.
        program = harness.Program(x.env, port=port, launcher=("sh", "-c", 'exec "$0" "$@" 0<&- 1>&- 2>&-'))
        self.addCleanup(harness.end_program, self, program)
        harness.find_window(x, program).wait_for_image(field_model.colour_field(), FIELD_DEADLINE,
                                                       "the whole colour field")
        program.signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
