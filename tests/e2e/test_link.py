"""End-to-end tests of the serial link: huelink in a fresh folder with its
huelink.ini and a `com3` link to a pseudo-terminal, under Xvfb and openbox.
The test reads the pseudo-terminal's master side, as the board would.

Run: PYTHONPATH=tests python3 tests/e2e/test_link.py --program build/huelink
"""

import errno
import fcntl
import os
import select
import sys
import termios
import time
import unittest

from rig import field_model, harness

REPORT_LINES = [" Check huelink.ini", " for COM port number and speed", " Check Arduino connection"]

# The failure report's pause; the program may not end by itself before it.
REPORT_PAUSE = 10.0

# Far short of any write's bound: the end waits for no board.
QUICK_END = 5.0


def master_hung_up(master):
    """True once reading the master gives EIO: no slave descriptor is open."""
    ready, _, _ = select.select([master], [], [], 0)
    if not ready:
        return False
    try:
        os.read(master, 4096)
    except OSError as e:
        return e.errno == errno.EIO
    return False


class LinkSession:
    """X server, openbox, and the program with `ini` and, unless slave_path is
    None, a com3 link to that pseudo-terminal slave."""

    def __init__(self, test, ini=b"COM3:9600\n", slave_path=None, port=None, files=None, user=None):
        self.x = harness.XServer()
        test.addCleanup(self.x.close)
        self.port = port
        files = dict(files or {})
        if slave_path:
            files["com3"] = ("symlink", slave_path)
        self.program = harness.Program(self.x.env, ini=ini, files=files, user=user)
        test.addCleanup(harness.end_program, test, self.program)
        self._window = None

    def window(self):
        """The program's window, found, mapped and activated."""
        if self._window is None:
            self._window = harness.find_window(self.x, self.program)
            self._window.activate()
        return self._window


class LinkTest(unittest.TestCase):
    def start_with_port(self, ini=b"COM3:9600\n"):
        """The program on a pty that a reader thread drains (a live board)."""
        port = harness.PtyPort()
        self.addCleanup(port.close)
        return LinkSession(self, ini, port.slave_path, port), port

    def wait_field(self, win):
        harness.wait_until(lambda: win.pixels().data == field_model.colour_field(),
                           what="the whole colour field")

    def wait_readout(self, win, text):
        want = field_model.readout_pixels(text)
        harness.wait_until(lambda: win.pixels().crop(0, 0, 96, 8) == want,
                           what="the readout %s" % text)

    # ---- an open link -----------------------------------------------------

    def test_com3_opens_with_the_line_settings_and_one_message_per_press(self):
        s, port = self.start_with_port()
        win = s.window()
        self.wait_field(win)

        iflag, oflag, cflag, lflag, ispeed, ospeed, cc = port.termios()
        self.assertEqual(ospeed, termios.B9600)
        self.assertEqual(cflag & termios.CSIZE, termios.CS8)
        self.assertFalse(cflag & (termios.PARENB | termios.CSTOPB | termios.CRTSCTS))
        self.assertTrue(cflag & termios.CLOCAL)
        self.assertFalse(iflag & (termios.IXON | termios.IXOFF | termios.IXANY))
        self.assertFalse(iflag & (termios.ICRNL | termios.INLCR | termios.IGNCR | termios.ISTRIP))
        self.assertFalse(oflag & termios.OPOST)
        self.assertFalse(lflag & termios.ECHO)

        win.click_at(0, 0)
        port.wait_messages(1)
        self.wait_readout(win, "63,64,253")
        self.assertEqual(port.data(), b"63,64,253\n")

        # Held down over several passes: still one message.
        x, y = 426, 0
        win.click_at(x, y, hold=1.0)
        port.wait_messages(2)
        text = field_model.colour_text(field_model.field_colour(x, y))
        self.wait_readout(win, text)
        # The readout follows the send in the same pass; by now a second
        # message from the held button would have been sent.
        win.click_at(0, 255)
        port.wait_messages(3)
        self.assertEqual(port.data(), b"63,64,253\n" + text.encode() + b"\n0,0,0\n")

    def test_a_line_after_a_byte_order_mark_and_blanks_opens_its_port(self):
        # As Notepad saves it with "UTF-8 with BOM", indented by hand.
        s, port = self.start_with_port(b"\xEF\xBB\xBF \tCOM3:9600\r\n")
        win = s.window()
        self.wait_field(win)
        self.assertEqual(port.termios()[5], termios.B9600)
        win.click_at(0, 0)
        port.wait_messages(1)
        self.assertEqual(port.data(), b"63,64,253\n")

    def test_a_key_closes_the_port_and_ends_the_program(self):
        s, port = self.start_with_port()
        win = s.window()
        self.wait_field(win)
        port.release_slave()
        win.key("q")
        self.assertEqual(s.program.wait_exit(), 0)
        harness.wait_until(lambda: master_hung_up(port.master), what="the port to be closed")

    def test_the_close_button_closes_the_port_and_ends_the_program(self):
        s, port = self.start_with_port()
        win = s.window()
        self.wait_field(win)
        port.release_slave()
        s.x.tool("wmctrl", "-c", "huelink")
        self.assertEqual(s.program.wait_exit(), 0)
        harness.wait_until(lambda: master_hung_up(port.master), what="the port to be closed")

    # ---- a board that misbehaves -----------------------------------------

    def test_a_board_that_stops_reading_does_not_freeze_the_program(self):
        master, slave = os.openpty()  # nobody reads the master
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        # Fill the port's buffers from our side until they take no more.
        os.set_blocking(slave, False)
        while True:
            try:
                while True:
                    os.write(slave, b"x" * 4096)
            except BlockingIOError:
                pass
            _, writable, _ = select.select([], [slave], [], 0.5)
            if not writable:
                break
        s = LinkSession(self, b"COM3:9600\n", os.ttyname(slave))
        win = s.window()
        self.wait_field(win)
        win.click_at(0, 0)
        self.wait_readout(win, "63,64,253")
        win.click_at(426, 0)
        win.key("q")
        self.assertEqual(s.program.wait_exit(), 0)

    def test_an_unplugged_board_does_not_stop_the_program(self):
        s, port = self.start_with_port()
        win = s.window()
        self.wait_field(win)
        win.click_at(0, 0)
        port.wait_messages(1)
        # The board goes away: master and our slave closed, and the link left
        # dangling, as udev removes a board's name (the program tries the port
        # again meanwhile, and the pty's number is soon another's).
        harness.PluggedBoard(os.path.join(s.program.folder, "com3"), port).unplug()
        for x, y in ((426, 0), (213, 0)):
            win.click_at(x, y)
            self.wait_readout(win, field_model.colour_text(field_model.field_colour(x, y)))
        self.assertTrue(s.program.running())
        win.key("q")
        self.assertEqual(s.program.wait_exit(), 0)

    def test_a_message_the_port_cuts_short_is_finished_before_the_next(self):
        # A board that stops reading with its buffers nearly full: the port
        # takes only part of a message (the rig leaves room for a few bytes,
        # as near as the kernel's buffers allow), then nothing, until the
        # board reads again. What reaches it must still be whole messages of
        # colours that were picked, in the order picked: none cut ("60,61,24"
        # ends as another colour), none merged with the next ("60,61,24" then
        # "48,49,193"). A pick while a message is unfinished sends nothing.
        s, port = self.start_with_port()
        win = s.window()
        self.wait_field(win)
        first, stuck, after = (0, 10), (0, 60), (0, 128)
        texts = {p: field_model.colour_text(field_model.field_colour(*p)) for p in (first, stuck, after)}
        for room in (8, 4, 1, 0):
            with self.subTest(room=room):
                already = port.data()
                port.pause()
                port.leave_room(room)
                win.click_at(*first)
                self.wait_readout(win, texts[first])
                time.sleep(1.5)  # the first message's bound at 9600 bit/s, and a pass
                win.click_at(*stuck)
                self.wait_readout(win, texts[stuck])  # the readout follows every pick
                time.sleep(1.5)
                port.resume()
                win.click_at(*after)
                self.wait_readout(win, texts[after])
                port.wait_for(lambda d: d.endswith(texts[after].encode() + b"\n"), what="the last pick's message")
                time.sleep(0.5)  # anything more would come within a pass
                lines = port.data()[len(already):].split(b"\n")
                self.assertEqual(lines[-1], b"", "bytes after the last line feed")
                picked = [texts[first], texts[stuck], texts[after]]
                got = [line.decode(errors="replace") for line in lines[:-1]]
                self.assertIn(got, (picked, [texts[first], texts[after]]),
                              "not whole messages of the picks, in order")
        # The end while a message is unfinished: what is kept is dropped, and
        # nothing waits for the board.
        port.pause()
        port.leave_room(4)
        win.click_at(*first)
        self.wait_readout(win, texts[first])
        time.sleep(1.5)
        asked = time.monotonic()
        win.key("q")
        self.assertEqual(s.program.wait_exit(), 0)
        took = time.monotonic() - asked
        print("\n[ measured ] a key to the end, a message unfinished: %.2f s" % took, file=sys.stderr, flush=True)
        self.assertLess(took, QUICK_END)

    def test_a_second_run_by_a_user_opens_the_port_the_first_used(self):
        # The port stays open on the board's side (here the rig's own slave
        # descriptor, as a virtual board or a monitor keeps it) between the
        # runs. Root may open a device that another has marked for exclusive
        # use; other users may not, so this runs as nobody.
        port = harness.PtyPort()
        self.addCleanup(port.close)
        os.chmod(port.slave_path, 0o666)
        x = harness.XServer()
        self.addCleanup(x.close)
        for run in (1, 2):
            with self.subTest(run=run):
                program = harness.Program(x.env, ini=b"COM3:9600\n", files={"com3": ("symlink", port.slave_path)},
                                          user="nobody")
                self.addCleanup(harness.end_program, self, program)
                win = harness.find_window(x, program)
                win.activate()
                self.wait_field(win)
                win.click_at(0, 0)
                port.wait_for(lambda d: d.count(b"\n") >= run, what="the message of run %d" % run)
                win.key("q")
                self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(port.data(), b"63,64,253\n" * 2)

    # ---- the failure report ------------------------------------------------

    # The ways the open fails: start(test) starts the program and returns its
    # LinkSession; FAILURES below says what each shows and says.
    def new_pty(self):
        port = harness.PtyPort()
        self.addCleanup(port.close)
        return port

    def start_missing_file(self):
        return LinkSession(self, ini=None)

    def start_comma_after_colon(self):
        port = self.new_pty()
        return LinkSession(self, b"COM3:9600,N,8,1\n", port.slave_path, port)

    def start_held_port(self):
        port = self.new_pty()
        holder = os.open(port.slave_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, holder)
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)  # another program holds it
        return LinkSession(self, b"COM3:9600\r\n", port.slave_path, port)

    def start_named_pipe(self):
        # Nothing ever writes to it: opening it must not wait for a writer.
        return LinkSession(self, ini=None, files={"huelink.ini": ("fifo",)})

    def start_marked_line_without_port(self):
        # COM3 pinned to a device that is not there (a link to a name the
        # program's folder does not hold); the report names the port without
        # the mark and blanks that stood before it.
        return LinkSession(self, b"\xEF\xBB\xBF  COM3:9600\r\n", "no-such-device")

    def start_other_device_word(self):
        # Port 1 is there, but the line does not name it.
        port = self.new_pty()
        return LinkSession(self, b"LPT1:9600\n", port=port, files={"com1": ("symlink", port.slave_path)})

    def start_folder_as_settings(self):
        # Early in the look-up, and not a file: the look-up stops there.
        return LinkSession(self, ini=None, files={"huelink.ini": ("folder",)})

    def start_speed_zero(self):
        port = self.new_pty()
        return LinkSession(self, b"COM3:0\n", port.slave_path, port)

    def start_without_permission(self):
        # A port the user may not open: a device of root's, as a serial
        # port of the dialout group is to a user outside it.
        port = self.new_pty()
        os.chmod(port.slave_path, 0o600)
        return LinkSession(self, b"COM3:9600\n", port.slave_path, port, user="nobody")

    NOT_THE_FORM = "huelink.ini's line is not COMn:speed (such as COM3:9600): "
    READ = "settings read from %s/huelink.ini"
    STOPPED = "settings not read: %s/huelink.ini is %s, and it stops the look-up"

    # (name, start, first report line, what standard error says: the
    # settings file, and why the port did not open, given the folder).
    FAILURES = (
        ("missing settings file", start_missing_file, " Error opening ",
         lambda d: ("no huelink.ini found in %s, /nonexistent/huelink-tests/huelink, /etc/huelink" % d,
                    LinkTest.NOT_THE_FORM + "it is empty")),
        ("comma after the colon", start_comma_after_colon, " Error opening COM3:",
         lambda d: (LinkTest.READ % d,
                    LinkTest.NOT_THE_FORM + "only a speed may follow the colon, and no comma")),
        ("port held by another program", start_held_port, " Error opening COM3:",
         lambda d: (LinkTest.READ % d, "cannot open %s/com3: held by another program" % d)),
        ("a named pipe as huelink.ini", start_named_pipe, " Error opening ",
         lambda d: (LinkTest.STOPPED % (d, "not a regular file"),
                    LinkTest.NOT_THE_FORM + "it is empty")),
        ("a folder as huelink.ini", start_folder_as_settings, " Error opening ",
         lambda d: (LinkTest.STOPPED % (d, "a folder"),
                    LinkTest.NOT_THE_FORM + "it is empty")),
        ("a marked, indented line naming an absent port", start_marked_line_without_port, " Error opening COM3:",
         lambda d: (LinkTest.READ % d, "cannot open %s/com3: no such device" % d)),
        ("another device word", start_other_device_word, " Error opening LPT1:",
         lambda d: (LinkTest.READ % d, LinkTest.NOT_THE_FORM + "it does not begin with COM")),
        ("speed 0", start_speed_zero, " Error opening COM3:",
         lambda d: (LinkTest.READ % d, "speed 0 is refused: to a serial port it means hang up")),
        ("a port the user may not open", start_without_permission, " Error opening COM3:",
         lambda d: (LinkTest.READ % d,
                    "cannot open %s/com3: permission denied; to use serial ports, join the dialout group "
                    "(sudo adduser \"$USER\" dialout), then log in again" % d)),
    )

    def said(self, program):
        """The lines the program wrote on standard error that are its own."""
        return tuple(line[len("huelink: "):] for line in program.stderr().decode(errors="replace").splitlines()
                     if line.startswith("huelink: "))

    def wait_report(self, win, first_line):
        want = field_model.text_screen([first_line] + REPORT_LINES)
        harness.wait_until(lambda: win.pixels().data == want, what="the four report lines")

    def test_a_failed_open_shows_the_report_says_why_and_a_key_ends_it(self):
        for name, start, first_line, why in self.FAILURES:
            with self.subTest(name):
                s = start(self)
                win = s.window()
                self.wait_report(win, first_line)
                self.assertEqual(self.said(s.program), why(s.program.folder))
                self.assertTrue(s.program.running())
                win.key("q")
                self.assertEqual(s.program.wait_exit(), 0)
                # A program that waited out its ten-second pause cannot have
                # ended this soon after it started: the key ended it.
                self.assertLess(time.monotonic() - s.program.started, REPORT_PAUSE)
                if s.port:
                    self.assertEqual(s.port.data(), b"")  # nothing was sent

    def test_a_failed_open_ends_by_itself_after_ten_seconds(self):
        # All at once: each has an X server of its own.
        started = [(name, start(self), first_line) for name, start, first_line, _ in self.FAILURES]
        for name, s, first_line in started:
            with self.subTest(name):
                self.wait_report(s.window(), first_line)
        for name, s, first_line in started:
            with self.subTest(name):
                self.assertEqual(s.program.wait_exit(harness.DEADLINE + REPORT_PAUSE), 0)
                self.assertGreaterEqual(time.monotonic() - s.program.started, REPORT_PAUSE)


if __name__ == "__main__":
    harness.main()
