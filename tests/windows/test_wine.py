"""huelink.exe end to end under Wine, as a user meets it: a real X server with
openbox, input through the X server, pixels read back from it, and COM3 a
pseudo-terminal (through the prefix's dosdevices link) whose other end the
test reads, as the board would.

What Wine cannot show is checked only on real Windows (see the README):
exclusive open, DTR, Beep's blocking.

    PYTHONPATH=tests python3 tests/windows/test_wine.py --program build-win/huelink.exe
"""

import os
import re
import select
import shutil
import struct
import subprocess
import sys
import termios
import time
import unittest
import xml.etree.ElementTree as ET

import icon_images
import pe_resources
import wine_rig
from rig import field_model as fm
from rig import harness
from rig.project import project_facts, project_version

FIELD_DEADLINE = 60.0
# The bound of one message's writes at 10 bit/s, and "well under" it.
WRITE_BOUND = 30.0
QUICK_END = 5.0

x_server = None
prefix = None


def setUpModule():
    global x_server, prefix
    x_server = harness.XServer()
    try:
        prefix = wine_rig.WinePrefix(x_server.env)
    except BaseException:
        x_server.close()
        raise


def tearDownModule():
    if prefix:
        prefix.close()
    if x_server:
        x_server.close()


def start(test, ini=b"COM3:9600\n", port="pty", subfolder=None, files=None):
    """Starts huelink.exe with COM3 mapped to `port`: "pty" for a fresh
    PtyPort (read continuously, as a board would), a PtyPort of the test's
    own, a device path, or None for a COM3 that does not exist; `files` as
    harness.Program takes them. Returns a harness.Session."""
    pty = None
    if isinstance(port, harness.PtyPort):
        pty = port
        prefix.map_port(3, pty.slave_path)
    elif port == "pty":
        pty = harness.PtyPort()
        test.addCleanup(pty.close)
        prefix.map_port(3, pty.slave_path)
    elif port is not None:
        prefix.map_port(3, port)
    else:
        # A link to nothing rather than no link: Wine maps COM ports without
        # a link onto serial devices of the machine (it made com1 -> ttyS0).
        prefix.map_port(3, os.path.join(prefix.path, "no-such-device"))
    test.addCleanup(prefix.unmap_port, 3)
    program = wine_rig.WineProgram(prefix, x_server.env, ini=ini, subfolder=subfolder, files=files)
    test.addCleanup(program.close)
    return harness.Session(x_server, pty, program)


def field_shown(test, ini=b"COM3:9600\n", port="pty"):
    """Starts the program and waits for the whole colour field; the session."""
    s = start(test, ini, port)
    s.window().wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
    return s


def screen_saver(set_to=None):
    """The session's screen-saver switch (1 on, 0 off) as another program
    sees it; first set to `set_to` ("0" or "1") for the session when given."""
    probe = os.path.join(os.path.dirname(harness.PROGRAM), "screen_saver_probe.exe")
    env = dict(x_server.env)
    env.update(prefix.env)
    done = subprocess.run(["wine", probe] + ([set_to] if set_to else []), env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d)" % (probe, done.returncode))
    return int(done.stdout)


def end_session(ending, reason):
    """Sends huelink's window WM_QUERYENDSESSION, then WM_ENDSESSION with
    wParam `ending` (0 or 1) and lParam `reason`, as Windows does."""
    probe = os.path.join(os.path.dirname(harness.PROGRAM), "end_session_probe.exe")
    env = dict(x_server.env)
    env.update(prefix.env)
    done = subprocess.run(["wine", probe, str(ending), str(reason)], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d)" % (probe, done.returncode))


ENDSESSION_CLOSEAPP = 0x1
MWM_HINTS_FUNCTIONS, MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 0x1, 0x8, 0x10


def report_screen(first_line):
    return fm.text_screen([first_line, " Check huelink.ini", " for COM port number and speed",
                           " Check Arduino connection"])


class WindowTest(unittest.TestCase):
    def test_a_windowed_program_that_opens_no_console(self):
        with open(harness.PROGRAM, "rb") as f:
            image = f.read(4096)
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        self.assertEqual(image[pe:pe + 4], b"PE\0\0")
        subsystem = struct.unpack_from("<H", image, pe + 24 + 68)[0]  # in the optional header
        self.assertEqual(subsystem, 2, "IMAGE_SUBSYSTEM_WINDOWS_GUI")

    def test_title_size_place_and_every_field_pixel(self):
        s = start(self)
        win = s.window()
        self.assertEqual(win.title(), "huelink")  # huelink.exe without its extension
        harness.assert_fixed_and_centred(self, win)
        # No maximise button: Wine passes the window's buttons on to the
        # window manager as Motif functions (flags, functions, ...).
        motif = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", win.prop("_MOTIF_WM_HINTS"))]
        self.assertTrue(motif[0] & MWM_HINTS_FUNCTIONS, motif)
        self.assertFalse(motif[1] & MWM_FUNC_MAXIMIZE, "a maximise button")
        self.assertTrue(motif[1] & MWM_FUNC_MINIMIZE, "no minimise button")
        win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")

    def test_minimise_and_restore_keep_field_and_readout_and_a_click_picks(self):
        s = field_shown(self)
        win = s.window()
        text = fm.colour_text(fm.field_colour(300, 100))
        win.click_at(300, 100)
        shown = fm.field_with_readout(text)
        win.wait_for_image(shown, what="the readout of %s" % text)
        win.minimise()
        harness.wait_until(lambda: not win.mapped(), what="the window to be minimised")
        win.activate()
        harness.wait_until(win.mapped, what="the window to be restored")
        win.wait_for_image(shown, what="field and readout after restoring")
        # The restored window is active: its first click picks.
        after = fm.colour_text(fm.field_colour(500, 200))
        win.click_at(500, 200)
        self.assertEqual(s.port.wait_messages(2), [text.encode(), after.encode()])
        win.wait_for_image(fm.field_with_readout(after), what="the readout of %s after restoring" % after)

    def test_the_screen_saver_is_off_while_the_window_is_open_and_back_after(self):
        self.addCleanup(screen_saver, "1")
        ends = (("a key", lambda s: s.window().key("a")),
                ("the close button", lambda s: s.x.tool("wmctrl", "-c", "huelink")))
        for how, end in ends:
            with self.subTest(how):
                self.assertEqual(screen_saver("1"), 1)
                s = field_shown(self)
                self.assertEqual(screen_saver(), 0, "the screen saver still on while the window is open")
                end(s)
                self.assertEqual(s.program.wait_exit(), 0)
                self.assertEqual(screen_saver(), 1, "the screen saver not restored after " + how)
                self.doCleanups()

    def test_a_screen_saver_that_was_off_stays_off(self):
        self.addCleanup(screen_saver, "1")
        self.assertEqual(screen_saver("0"), 0)
        s = field_shown(self)
        s.window().key("a")
        self.assertEqual(s.program.wait_exit(), 0)
        self.assertEqual(screen_saver(), 0)

    def test_the_click_that_activates_the_window_does_not_pick(self):
        s = field_shown(self)
        win = s.window()
        # Another program's window in front, away from huelink's.
        other = harness.track(subprocess.Popen(["xmessage", "-geometry", "+0+0", "in front"], env=x_server.env,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.addCleanup(harness.stop_process, other)
        harness.wait_until(lambda: x_server.tool("xdotool", "getactivewindow").stdout.strip() != win.id.encode(),
                           what="another window to be active")
        win.click_at(300, 100)
        harness.wait_until(lambda: x_server.tool("xdotool", "getactivewindow").stdout.strip() == win.id.encode(),
                           what="huelink to be active after the click")
        text = fm.colour_text(fm.field_colour(500, 200))
        win.click_at(500, 200)
        # The second click's message is the first to arrive.
        self.assertEqual(s.port.wait_messages(1), [text.encode()])
        win.wait_for_image(fm.field_with_readout(text), what="the readout of the second click")

    def test_the_restart_manager_asking_it_to_close_ends_it_with_status_0(self):
        s = field_shown(self)
        # A session end that is called off ends nothing.
        end_session(0, ENDSESSION_CLOSEAPP)
        win = s.window()
        win.click_at(10, 10)
        self.assertEqual(s.port.wait_messages(1), [fm.colour_text(fm.field_colour(10, 10)).encode()])
        self.assertTrue(s.program.running())
        # Then the Restart Manager's: the close entry, the port closed.
        end_session(1, ENDSESSION_CLOSEAPP)
        self.assertEqual(s.program.wait_exit(), 0)

    def test_the_window_offers_the_programs_icon_at_the_big_and_small_sizes(self):
        # Wine hands the window class's two icons to the window manager as
        # _NET_WM_ICON, ARGB numbers after each icon's width and height; its
        # system metrics make them 32 and 16 pixels.
        s = start(self)
        win = s.window()
        out = s.x.tool("xprop", "-id", win.id, "-notype", "-f", "_NET_WM_ICON", "32c",
                       "_NET_WM_ICON").stdout.decode()
        numbers = [int(n) for n in re.findall(r"\d+", out.partition("=")[2])]
        icons = {}
        while numbers:
            width, height = numbers[:2]
            icons[(width, height)] = numbers[2:2 + width * height]
            numbers = numbers[2 + width * height:]
        self.assertEqual(sorted(icons), [(16, 16), (32, 32)])
        for size in (16, 32):
            _, _, rows = make_icon_drawing(size)
            drawn = [row[i + 3] << 24 | row[i] << 16 | row[i + 1] << 8 | row[i + 2]
                     for row in rows for i in range(0, len(row), 4)]
            self.assertEqual(icons[(size, size)], drawn, "the %d px icon" % size)

    def test_close_button_ends_the_program_with_status_0(self):
        s = field_shown(self)
        s.x.tool("wmctrl", "-c", "huelink")
        self.assertEqual(s.program.wait_exit(), 0)


def make_icon_drawing(size):
    """The icon tool's PNG of `size` pixels, from the tool that the Windows
    build compiled for this machine (beside huelink.exe, in host/)."""
    tool = os.environ.get("HUELINK_MAKE_ICON") or os.path.join(os.path.dirname(harness.PROGRAM), "host",
                                                                 "huelink-make-icon")
    folder = harness.temp_folder("huelink-icon-")
    try:
        path = os.path.join(folder, "icon.png")
        harness.run([tool, str(size), path])
        with open(path, "rb") as f:
            return icon_images.png_image(f.read())
    finally:
        harness.remove_folder(folder)


class ResourceTest(unittest.TestCase):
    """What Windows and Explorer read from huelink.exe itself."""

    @classmethod
    def setUpClass(cls):
        with open(harness.PROGRAM, "rb") as f:
            cls.resources = pe_resources.resources(f.read())

    def test_the_manifest_asks_for_per_monitor_dpi_and_no_elevation(self):
        self.assertIn((pe_resources.RT_MANIFEST, 1), self.resources, "no manifest for the process (ID 1)")
        manifest = ET.fromstring(self.resources[(pe_resources.RT_MANIFEST, 1)])
        settings = {element.tag.split("}")[1]: element.text.strip() for element in manifest.iter()
                    if element.tag.endswith(("}dpiAware", "}dpiAwareness", "}longPathAware"))}
        self.assertEqual(settings["dpiAwareness"].split(",")[0].strip(), "PerMonitorV2")
        self.assertEqual(settings["dpiAware"].lower(), "true/pm", "the fallback before Windows 10 1607")
        self.assertEqual(settings["longPathAware"], "true")
        levels = [e.get("level") for e in manifest.iter() if e.tag.endswith("}requestedExecutionLevel")]
        self.assertEqual(levels, ["asInvoker"])
        systems = [e.get("Id") for e in manifest.iter() if e.tag.endswith("}supportedOS")]
        self.assertIn("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", systems, "Windows 10 and 11")

    def test_the_version_resource_carries_the_project_version(self):
        self.assertIn((pe_resources.RT_VERSION, 1), self.resources, "no version resource")
        info = pe_resources.version_info(self.resources[(pe_resources.RT_VERSION, 1)])
        version = project_version()
        numbers = tuple(int(n) for n in version.split(".")) + (0,) * (4 - len(version.split(".")))
        self.assertEqual(info["fixed"], (numbers, numbers))
        self.assertEqual(info["strings"]["FileVersion"], version)
        self.assertEqual(info["strings"]["ProductVersion"], version)
        self.assertEqual(info["strings"]["OriginalFilename"], "huelink.exe")

    def test_the_version_resource_names_the_company_and_copyright_of_the_packages(self):
        strings = pe_resources.version_info(self.resources[(pe_resources.RT_VERSION, 1)])["strings"]
        facts = project_facts()
        self.assertEqual(strings["CompanyName"], facts["huelinkAuthors"])
        self.assertEqual(strings["LegalCopyright"], "Copyright " + facts["huelinkCopyright"])

    def test_icon_1_holds_every_size_exactly_as_the_icon_tool_draws_it(self):
        # Explorer shows the first icon group, and the window class loads 1.
        groups = sorted(name for kind, name in self.resources if kind == pe_resources.RT_GROUP_ICON)
        self.assertEqual(groups, [1])
        images = pe_resources.icon_group(self.resources, 1)
        sizes = [int(n) for n in project_facts()["huelinkIconSizes"].split()]
        self.assertEqual([(w, h, bits) for w, h, bits, _ in images], [(n, n, 32) for n in sizes])
        for size, (_, _, _, blob) in zip(sizes, images):
            with self.subTest(size=size):
                kind, width, height, rows = icon_images.icon_image(blob)
                # Windows requires the 256 px image as a PNG; the smaller
                # ones are bitmaps, which every part of it can draw.
                self.assertEqual(kind, "png" if size == 256 else "dib")
                self.assertEqual((width, height, rows), make_icon_drawing(size))


class LinkTest(unittest.TestCase):
    def test_line_settings_and_exactly_one_message_per_press(self):
        s = field_shown(self)
        iflag, oflag, cflag, _, ispeed, ospeed, _ = s.port.termios()
        self.assertEqual((ispeed, ospeed), (termios.B9600, termios.B9600))
        self.assertEqual(cflag & termios.CSIZE, termios.CS8)
        self.assertFalse(cflag & (termios.PARENB | termios.CSTOPB))
        self.assertTrue(cflag & termios.CLOCAL, "no carrier may be waited for")
        self.assertFalse(oflag & termios.OPOST, "a line feed must leave as the single byte 0x0A")
        self.assertFalse(iflag & (termios.IXON | termios.IXOFF))
        # RTS is kept raised, not in handshake mode, which Wine (as drivers
        # whose chips have one mode for both lines) turns into RTS/CTS flow
        # control: CTS would then hold back every byte.
        self.assertFalse(cflag & termios.CRTSCTS, "CTS would hold transmission back")

        win = s.window()
        win.click_at(0, 0, hold=0.3)
        s.port.wait_messages(1)
        self.assertEqual(s.port.data(), b"63,64,253\n")
        win.wait_for_image(fm.field_with_readout("63,64,253"), what="the readout 63,64,253")

        # A long hold picks once; a click as quick as a tool makes it picks too;
        # other buttons pick nothing.
        held = fm.colour_text(fm.field_colour(300, 100))
        quick = fm.colour_text(fm.field_colour(500, 200))
        win.click_at(300, 100, hold=0.8)
        # Right (X button 3) and middle (2) buttons never pick.
        win.click_at(100, 50, button=3)
        win.click_at(200, 50, button=2)
        win.click_at(500, 200)
        s.port.wait_messages(3)
        win.key("a")
        self.assertEqual(s.program.wait_exit(), 0)
        self.assertEqual(s.port.messages(), [b"63,64,253", held.encode(), quick.encode()])

    def test_a_port_whose_xon_and_xoff_characters_are_both_0_opens(self):
        # Some drivers report both characters as 0, and Windows refuses to set
        # a port whose XON and XOFF characters are equal.
        pty = harness.PtyPort()
        self.addCleanup(pty.close)
        attributes = termios.tcgetattr(pty.master)
        attributes[6][termios.VSTART] = attributes[6][termios.VSTOP] = b"\0"
        termios.tcsetattr(pty.master, termios.TCSANOW, attributes)
        s = field_shown(self, port=pty)
        cc = s.port.termios()[6]
        self.assertNotEqual(cc[termios.VSTART], cc[termios.VSTOP])
        s.window().click_at(0, 0)
        self.assertEqual(s.port.wait_messages(1), [b"63,64,253"])
        s.window().key("a")
        self.assertEqual(s.program.wait_exit(), 0)

    def test_a_folder_with_a_non_ascii_name_still_finds_its_settings(self):
        # The path is UTF-8 inside the program; the C runtime's fopen would
        # read it in the ANSI code page and miss the file.
        s = start(self, subfolder="Jos\u00e9 \u00c5ngstr\u00f6m \u4e2d")
        s.window().wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the colour field, not the report")

    def test_a_line_after_a_byte_order_mark_and_blanks_opens_com3(self):
        # As Notepad saves it with "UTF-8 with BOM", indented by hand.
        s = field_shown(self, ini=b"\xEF\xBB\xBF \tCOM3:9600\r\n")
        s.window().click_at(0, 0, hold=0.3)
        s.port.wait_messages(1)
        self.assertEqual(s.port.data(), b"63,64,253\n")

    def test_another_device_word_shows_the_report_though_com1_is_there(self):
        com1 = harness.PtyPort()
        self.addCleanup(com1.close)
        prefix.map_port(1, com1.slave_path)
        self.addCleanup(prefix.unmap_port, 1)
        s = start(self, ini=b"LPT1:9600\n")
        s.window().wait_for_image(report_screen(" Error opening LPT1:"), FIELD_DEADLINE, "the report")
        s.window().key("a")
        self.assertEqual(s.program.wait_exit(), 0)
        self.assertEqual(com1.data() + s.port.data(), b"", "a port the line does not name was written to")

    def test_a_board_that_stops_reading_does_not_freeze_the_program(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        s = field_shown(self, port=os.ttyname(slave))
        # Output on the line suspended, as by a board that takes no more
        # bytes: from now on every write of the program blocks.
        termios.tcflow(slave, termios.TCOOFF)
        win = s.window()
        for point in ((10, 10), (300, 100)):
            # Each pick now costs the program's thread the bounded wait of
            # its two writes; a click that falls inside it, before a pass has
            # seen the button released, is no new press by the pick rule. So
            # click again, as a user would, until the readout shows.
            expected = fm.field_with_readout(fm.colour_text(fm.field_colour(*point)))

            def picked():
                win.click_at(*point)
                return win.pixels().data == expected
            harness.wait_until(picked, what="a pick at %r while the board reads nothing" % (point,))
        win.key("a")
        self.assertEqual(s.program.wait_exit(), 0)
        self.assertEqual(os.read(master, 100) if select.select([master], [], [], 0)[0] else b"", b"",
                         "the stall let bytes through")

    def test_a_key_ends_it_at_once_while_a_write_waits_on_a_stalled_board(self):
        # At 10 bit/s the message's two writes may wait 27 s and 3 s for a
        # board that takes nothing; the key must not wait for them.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        s = field_shown(self, ini=b"COM3:10\n", port=os.ttyname(slave))
        termios.tcflow(slave, termios.TCOOFF)
        win = s.window()
        text = fm.colour_text(fm.field_colour(10, 10))
        win.click_at(10, 10)
        # The pick shows its readout, then writes: the write now waits.
        win.wait_for_image(fm.field_with_readout(text), what="the readout %s" % text)
        asked = time.monotonic()
        win.key("a")
        status = s.program.wait_exit(WRITE_BOUND + harness.DEADLINE)
        took = time.monotonic() - asked
        print("\n[ measured ] a key to the end, the write stalled at 10 bit/s: %.2f s" % took,
              file=sys.stderr, flush=True)
        self.assertEqual(status, 0)
        self.assertLess(took, QUICK_END, "the end waited for the stalled write")

    def test_an_unplugged_board_does_not_stop_the_program(self):
        master, slave = os.openpty()
        s = field_shown(self, port=os.ttyname(slave))
        win = s.window()
        win.click_at(10, 10)
        first = fm.colour_text(fm.field_colour(10, 10)).encode() + b"\n"
        received = bytearray()

        def arrived():
            if select.select([master], [], [], 0)[0]:
                received.extend(os.read(master, 100))
            return bytes(received) == first
        harness.wait_until(arrived, what="the first message, have %r" % received)
        # Both ends gone, as when the board is pulled: writes fail from now on,
        # and COM3 leads nowhere (the program tries it again meanwhile, and the
        # pty's number is soon another's).
        prefix.map_port(3, os.path.join(prefix.path, "no-such-device"))
        os.close(master)
        os.close(slave)
        text = fm.colour_text(fm.field_colour(300, 100))
        win.click_at(300, 100)
        win.wait_for_image(fm.field_with_readout(text), what="the readout %s after unplugging" % text)
        win.key("a")
        self.assertEqual(s.program.wait_exit(), 0)

    def test_a_port_that_cannot_be_opened_shows_the_report_and_says_why(self):
        not_the_form = "huelink.ini's line is not COMn:speed (such as COM3:9600): "
        # (name, huelink.ini's bytes or None, further files, COM3, first
        # line, what standard error says first: where the settings came from,
        # then why the port did not open)
        cases = [
            ("no settings file", None, None, "pty", " Error opening",
             r"no huelink\.ini found in \S", not_the_form + "it is empty"),
            ("no COM3", b"COM3:9600\r\n", None, None, " Error opening COM3:",
             r"settings read from \S.*\\huelink\.ini$", "cannot open \\\\.\\COM3: no such device"),
            ("a comma after the colon", b"COM3:,9600\n", None, "pty", " Error opening COM3:",
             r"settings read from ", not_the_form + "only a speed may follow the colon, and no comma"),
            # Speed 0 would hang the line up; the port is not even opened.
            ("speed 0", b"COM3:0\n", None, "pty", " Error opening COM3:",
             r"settings read from ", "speed 0 is refused: to a serial port it means hang up"),
            # Not a regular file: read as an empty settings line.
            ("huelink.ini a folder", None, {"huelink.ini": ("symlink", ".")}, "pty", " Error opening",
             r"settings not read: \S.*huelink\.ini is a folder, and it stops the look-up$",
             not_the_form + "it is empty"),
            # Wine shows a named pipe as no file at all.
            ("huelink.ini a named pipe", None, {"huelink.ini": ("fifo",)}, "pty", " Error opening",
             r"no huelink\.ini found in \S", not_the_form + "it is empty"),
        ]
        for name, ini, files, port, first_line, source, why in cases:
            with self.subTest(name):
                s = start(self, ini=ini, port=port, files=files)
                win = s.window()
                win.wait_for_image(report_screen(first_line), what="the report, " + name)
                win.key("a")
                self.assertEqual(s.program.wait_exit(), 0)
                said = [line[len("huelink: "):] for line in s.program.stderr().decode(errors="replace").splitlines()
                        if line.startswith("huelink: ")]
                self.assertEqual(len(said), 2, said)
                self.assertRegex(said[0], source)
                self.assertEqual(said[1], why)
                if s.port:
                    self.assertEqual(s.port.data(), b"")
                self.doCleanups()


class ReplugTest(unittest.TestCase):
    """The board unplugged (its pty's master closed, which leaves the
    program's handle on a hung-up device) and plugged back in: a new pty
    behind the same COM3, the prefix's dosdevices link re-pointed."""

    AWAY = (0.0, 0.4, 1.3, 2.5, 0.1, 0.8)
    REPLUGS = 20
    GONE = r"^\\\\\.\\COM3 went away: .+; picks are not sent until it is back \(plug the board in again\)$"
    BACK = r"^\\\\\.\\COM3 is back; picks are sent again$"

    def said(self, program):
        return [line[len("huelink: "):] for line in program.stderr().decode(errors="replace").splitlines()
                if line.startswith("huelink: ")]

    def wait_said(self, program, count, what):
        harness.wait_until(lambda: len(self.said(program)) >= count,
                           what="%s on standard error, have %r" % (what, self.said(program)))
        return self.said(program)

    def picked(self, win, point):
        """Clicks at `point` until the readout shows its colour; its text."""
        text = fm.colour_text(fm.field_colour(*point))
        win.click_at(*point, hold=0.3)
        win.wait_for_image(fm.field_with_readout(text), what="the readout %s" % text)
        return text

    def started(self):
        s = field_shown(self)
        board = harness.PluggedBoard(prefix.dosdevice("com3"), s.port)
        self.addCleanup(board.close)
        return s, s.window(), board

    def test_each_return_takes_the_next_pick_whole(self):
        s, win, board = self.started()
        self.picked(win, (0, 0))
        s.port.wait_messages(1)
        for n in range(self.REPLUGS):
            away = self.AWAY[n % len(self.AWAY)]
            with self.subTest(replug=n + 1, away=away):
                board.unplug()
                said = self.wait_said(s.program, 2 * n + 1, "the port going away")
                self.assertRegex(said[2 * n], self.GONE)
                if n % 2:
                    self.picked(win, (300 + n, 40))  # shown, never sent
                time.sleep(away)
                port = board.plug()
                said = self.wait_said(s.program, 2 * n + 2, "the port being back")
                self.assertRegex(said[2 * n + 1], self.BACK)
                self.assertEqual(port.termios()[5], termios.B9600)
                text = self.picked(win, (20 * n + 10, 100 + n))
                port.wait_messages(1)
                time.sleep(0.3)  # anything more would come within a pass
                self.assertEqual(port.data(), text.encode() + b"\n")
        self.assertEqual(len(self.said(s.program)), 2 * self.REPLUGS, self.said(s.program))
        print("\n[ said ] %s\n[ said ] %s" % tuple(self.said(s.program)[:2]), file=sys.stderr, flush=True)
        win.key("a")
        self.assertEqual(s.program.wait_exit(), 0)

    def test_a_key_while_the_board_is_away_ends_it_at_once(self):
        s, win, board = self.started()
        board.unplug()
        self.picked(win, (100, 100))
        self.wait_said(s.program, 1, "the port going away")
        asked = time.monotonic()
        win.key("a")
        self.assertEqual(s.program.wait_exit(QUICK_END), 0)
        print("\n[ measured ] a key to the end, the board away: %.2f s" % (time.monotonic() - asked),
              file=sys.stderr, flush=True)


class KeyTest(unittest.TestCase):
    def test_keys_that_end_the_program_with_status_0(self):
        for key in ("a", "Return", "Escape", "F1", "Up", "ctrl+Home"):
            with self.subTest(key):
                s = field_shown(self)
                s.window().key(key)
                self.assertEqual(s.program.wait_exit(), 0)
                self.doCleanups()

    def test_a_letter_without_a_code_page_437_code_ends_the_program(self):
        # A Russian layout beside the US one, before the program starts: Wine
        # learns the keyboard's layout when a program starts. xdotool types
        # Cyrillic ef on the key of A, in the second group.
        x_server.tool("setxkbmap", "-layout", "us,ru")
        self.addCleanup(x_server.tool, "setxkbmap", "-layout", "us")
        s = field_shown(self)
        s.window().key("Cyrillic_ef")
        self.assertEqual(s.program.wait_exit(), 0)

    def test_modifiers_alone_and_f10_do_not_end_it_and_leave_keys_working(self):
        s = field_shown(self)
        win = s.window()
        win.key("Shift_L", "Control_L", "Alt_L", "F10", "alt+x")
        # Two picks after those keys: the pass that made the first also
        # checked the keys, so a key entry would have ended the program
        # before the second.
        win.click_at(10, 10)
        win.click_at(300, 100)
        s.port.wait_messages(2)
        self.assertTrue(s.program.running())
        # A letter still ends it. (On Windows, Alt alone or F10 would put the
        # window into menu mode, which swallows that letter; Wine has no such
        # mode for a window without a menu bar, so there this only shows
        # that the keys arrived.)
        win.key("a")
        self.assertEqual(s.program.wait_exit(), 0)


class ScaleCases:
    """A screen of DPI dots per inch, SCREEN pixels: each field pixel a
    SCALE x SCALE block, the pointer mapped back to field pixels. A prefix
    and an X server of their own: Wine's desktop process stays with the X
    server it first met, and the DPI holds for the whole prefix."""
    DPI, SCREEN, SCALE = None, None, None

    @classmethod
    def setUpClass(cls):
        cls.x = harness.XServer(screen=cls.SCREEN + "x24")
        try:
            cls.prefix = wine_rig.WinePrefix(cls.x.env)
        except BaseException:
            cls.x.close()
            raise
        env = dict(cls.x.env)
        env.update(cls.prefix.env)
        subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                        "/d", str(cls.DPI), "/f"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()
        cls.x.close()

    def start(self):
        """huelink.exe in this prefix and X server, COM3 a pseudo-terminal:
        the pty, the program and its window."""
        pty = harness.PtyPort()
        self.addCleanup(pty.close)
        self.prefix.map_port(3, pty.slave_path)
        self.addCleanup(self.prefix.unmap_port, 3)
        program = wine_rig.WineProgram(self.prefix, self.x.env)
        self.addCleanup(program.close)
        return pty, program, harness.Session(self.x, pty, program).window()

    def test_the_field_shows_in_its_blocks_and_a_click_picks_its_block(self):
        k = self.SCALE
        pty, program, win = self.start()
        screen = tuple(int(v) for v in self.SCREEN.split("x"))
        harness.assert_fixed_and_centred(self, win, (640 * k, 256 * k), screen=screen)
        win.wait_for_image(fm.scaled(fm.colour_field(), fm.WIDTH, k), FIELD_DEADLINE,
                           "the colour field in %d x %d blocks" % (k, k))
        # A click at the last pixel of a block, and at its other corners,
        # sends that block's field pixel; (0, 0) first, before a readout covers it.
        picks = [((0, 0), (k - 1, k - 1)), ((300, 100), (300 * k + k - 1, 100 * k + k - 1)),
                 ((10, 20), (10 * k, 20 * k + k - 1)), ((639, 200), (639 * k + k - 1, 200 * k))]
        for _, (wx, wy) in picks:
            win.click_at(wx, wy)
        self.assertEqual(pty.wait_messages(len(picks)),
                         [fm.colour_text(fm.field_colour(x, y)).encode() for (x, y), _ in picks])
        last = fm.colour_text(fm.field_colour(639, 200))
        win.wait_for_image(fm.scaled(fm.field_with_readout(last), fm.WIDTH, k),
                           what="the readout of %s in %d x %d blocks" % (last, k, k))
        win.key("a")
        self.assertEqual(program.wait_exit(), 0)


class ScaleTest(ScaleCases, unittest.TestCase):
    """192 DPI (200 %) on a screen the doubled window fits on, frame and all."""
    DPI, SCREEN, SCALE = 192, "1600x900", 2

    def test_a_dpi_change_while_minimised_fits_the_window_when_it_is_restored(self):
        # Minimised at 192 DPI, restored at 96 (the scaling changed, or the
        # window went to another monitor, meanwhile): 640 x 256 again, with
        # the frame of the new DPI, the field at one pixel a pixel.
        pty, program, win = self.start()
        win.wait_for_image(fm.scaled(fm.colour_field(), fm.WIDTH, 2), FIELD_DEADLINE,
                           "the colour field in 2 x 2 blocks")
        win.minimise()
        harness.wait_until(lambda: not win.mapped(), what="the window to be minimised")
        probe = os.path.join(os.path.dirname(harness.PROGRAM), "dpi_change_probe.exe")
        env = dict(self.x.env)
        env.update(self.prefix.env)
        subprocess.run(["wine", probe, "96"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)
        win.activate()
        harness.wait_until(win.mapped, what="the window to be restored")
        harness.wait_until(lambda: win.size() == (640, 256), what="a client area of 640 x 256 after restoring")
        hints = win.prop("WM_NORMAL_HINTS")
        self.assertRegex(hints, r"minimum size: 640 by 256")
        self.assertRegex(hints, r"maximum size: 640 by 256")
        win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the colour field at one pixel a pixel")
        win.click_at(300, 100)
        self.assertEqual(pty.wait_messages(1), [fm.colour_text(fm.field_colour(300, 100)).encode()])
        win.key("a")
        self.assertEqual(program.wait_exit(), 0)


class SmallScreenScaleTest(ScaleCases, unittest.TestCase):
    """144 DPI (150 %) on 1024 x 768, a projector's or a small laptop's: the
    doubled window (1280 px wide) would put its close button off the screen,
    so it shows at the largest scale that fits, 1."""
    DPI, SCREEN, SCALE = 144, "1024x768", 1


class CommandLineTest(unittest.TestCase):
    """The options answered as on Linux, on the handles the program was
    given, without a window: a window would keep the program running."""

    USAGE = b"Usage: huelink [--version | --help | --list-ports]\n"

    def run_program(self, *args, stdout_fd=None):
        program = wine_rig.WineProgram(prefix, x_server.env, args=args, stdout_fd=stdout_fd)
        self.addCleanup(program.close)
        return program, program.wait_exit(FIELD_DEADLINE)

    def test_version_and_help(self):
        program, status = self.run_program("--version")
        self.assertEqual((status, program.stdout(), program.stderr()),
                         (0, b"huelink %s\n" % project_version().encode(), b""))
        program, status = self.run_program("--help")
        self.assertEqual(status, 0)
        out = program.stdout()
        self.assertTrue(out.startswith(self.USAGE + b"\n"), out)
        self.assertIn(b"huelink.ini beside the\nprogram", out)
        self.assertIn(b"--list-ports", out)
        self.assertLess(out.count(b"\n"), 24)
        self.assertEqual(program.stderr(), b"")

    def test_a_bad_argument_is_named_with_the_usage_and_status_2(self):
        for args, named in ((["--bogus"], b"unknown argument '--bogus'"),
                            (["--version", "now"], b"unexpected argument 'now'"),
                            # Beyond ASCII, through the UTF-16 command line.
                            (["--f\u00e4rg"], "unknown argument '--f\u00e4rg'".encode()),
                            (["--x\x1b[2J"], b"unknown argument '--x?[2J'")):
            with self.subTest(args=args):
                program, status = self.run_program(*args)
                self.assertEqual(status, 2)
                self.assertEqual(program.stderr(), b"huelink: " + named + b"\n" + self.USAGE)
                self.assertEqual(program.stdout(), b"")

    def test_output_that_cannot_be_written_fails_and_says_why(self):
        full = os.open("/dev/full", os.O_WRONLY)
        self.addCleanup(os.close, full)
        for args, stdout_fd in ((["--version"], full), (["--list-ports"], full), (["--version"], harness.CLOSED)):
            with self.subTest(args=args, stdout=stdout_fd):
                program, status = self.run_program(*args, stdout_fd=stdout_fd)
                self.assertEqual(status, 1)
                self.assertRegex(program.stderr().decode(), r"^huelink: cannot write the output: \S[^\n]*\n$")

    def test_list_ports_shows_what_wine_lists_and_the_settings(self):
        # Wine's device setup lists no ports, and its serial-port map only
        # those it made itself when the prefix was made (com1 on /dev/ttyS0):
        # COM3, a dosdevices link made afterwards, opens but is listed
        # nowhere.
        pty = harness.PtyPort()
        self.addCleanup(pty.close)
        prefix.map_port(3, pty.slave_path)
        self.addCleanup(prefix.unmap_port, 3)
        program, status = self.run_program("--list-ports")
        self.assertEqual(status, 0)
        ports, blank, outlook = program.stdout().decode().partition("\n\n")
        self.assertTrue(blank, program.stdout())
        for line in ports.splitlines():
            self.assertRegex(line, r"^COM[1-9][0-9]*(  \S.*)?$")
        self.assertIn("COM1  \\Device\\Serial0", ports.splitlines())
        folder = "Z:" + program.folder.replace("/", "\\")
        self.assertEqual(outlook.splitlines(), ['Settings: %s\\huelink.ini, first line "COM3:9600"' % folder,
                                                "COM3 at 9600 bit/s: not present: Windows lists no COM3"])
        self.assertEqual(program.stderr(), b"")
        self.assertEqual(pty.data(), b"")

    def test_with_no_port_listed_it_says_so_and_succeeds(self):
        # Wine's only listed port is its serial-port map's COM1: taken out of
        # the map for this test, and put back after.
        env = dict(x_server.env)
        env.update(prefix.env)
        key = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"

        def reg(*args):
            return subprocess.run(["wine", "reg", *args], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=60).stdout.decode(errors="replace")

        for name, data in re.findall(r"(?m)^\s+(\S+)\s+REG_SZ\s+(\S+)\s*$", reg("query", key)):
            reg("delete", key, "/v", name, "/f")
            self.addCleanup(reg, "add", key, "/v", name, "/t", "REG_SZ", "/d", data, "/f")
        program, status = self.run_program("--list-ports")
        self.assertEqual(status, 0)
        self.assertEqual(program.stderr(), b"huelink: no serial ports found\n")
        self.assertTrue(program.stdout().startswith(b"Settings: "), program.stdout())


def twin_path():
    return os.path.join(os.path.dirname(harness.PROGRAM), "huelink.com")


ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")


class ConsoleTwinTest(unittest.TestCase):
    """huelink.com, which cmd.exe and PowerShell find first for `huelink`
    (PATHEXT lists .COM before .EXE): a console program they wait for,
    answering the command line as huelink.exe does, and starting huelink.exe
    for a plain start. In a folder of its own beside huelink.exe, named
    beyond ASCII so that the output's code page shows."""

    def setUp(self):
        self.folder = os.path.join(harness.temp_folder("huelink-twin-"), "Ger\u00e4t")
        self.addCleanup(harness.remove_folder, os.path.dirname(self.folder))
        os.mkdir(self.folder)
        for source, name in ((harness.PROGRAM, "huelink.exe"), (twin_path(), "huelink.com")):
            shutil.copy2(source, os.path.join(self.folder, name))
        with open(os.path.join(self.folder, "huelink.ini"), "wb") as f:
            f.write(b"COM3:9600\n")
        self.env = dict(x_server.env)
        self.env.update(prefix.env)
        self.windows_folder = "Z:" + self.folder.replace("/", "\\")

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def settings_line(self):
        return ('Settings: %s\\huelink.ini, first line "COM3:9600"' % self.windows_folder).encode()

    def test_a_console_program_with_the_programs_manifest_icon_and_version(self):
        with open(twin_path(), "rb") as f:
            image = f.read()
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        self.assertEqual(image[pe:pe + 4], b"PE\0\0")
        self.assertEqual(struct.unpack_from("<H", image, pe + 24 + 68)[0], 3, "IMAGE_SUBSYSTEM_WINDOWS_CUI")
        twin = pe_resources.resources(image)
        with open(harness.PROGRAM, "rb") as f:
            program = pe_resources.resources(f.read())
        self.assertEqual(twin[(pe_resources.RT_MANIFEST, 1)], program[(pe_resources.RT_MANIFEST, 1)])
        self.assertEqual(pe_resources.icon_group(twin, 1), pe_resources.icon_group(program, 1))
        strings = pe_resources.version_info(twin[(pe_resources.RT_VERSION, 1)])["strings"]
        self.assertEqual(strings["OriginalFilename"], "huelink.com")
        self.assertEqual(strings["FileVersion"], project_version())

    def test_a_batch_file_sees_its_statuses_and_reads_its_output_back(self):
        # With no console (the batch's output is a pipe), redirected output
        # is UTF-8.
        with open(os.path.join(self.folder, "check.bat"), "wb") as f:
            f.write(b"@echo off\r\n"
                    b"huelink --bogus 2>err.txt\r\n"
                    b"echo bogus=%ERRORLEVEL%\r\n"
                    b"huelink --version\r\n"
                    b"echo version=%ERRORLEVEL%\r\n"
                    b"huelink --list-ports > p.txt & type p.txt\r\n")
        done = subprocess.run(["wine", "cmd", "/c", "check.bat"], cwd=self.folder, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        out = done.stdout.replace(b"\r\n", b"\n")
        version = b"huelink %s\n" % project_version().encode()
        self.assertTrue(out.startswith(b"bogus=2\n" + version + b"version=0\n"), out)
        self.assertEqual(self.read("err.txt"), b"huelink: unknown argument '--bogus'\n" + CommandLineTest.USAGE)
        listed = self.read("p.txt")
        self.assertIn(self.settings_line(), listed.splitlines())
        self.assertTrue(out.endswith(listed), out)

    def test_an_interactive_cmd_waits_for_it_and_reads_its_output_in_the_consoles_code_page(self):
        master, slave = os.openpty()
        cmd = harness.track(subprocess.Popen(["wine", "cmd"], cwd=self.folder, env=self.env, stdin=slave,
                                             stdout=slave, stderr=slave, start_new_session=True))
        os.close(slave)
        self.addCleanup(harness.stop_process, cmd)
        self.addCleanup(os.close, master)
        shown = bytearray()
        prompt = self.windows_folder.encode() + b">"

        def read_until(found, what):
            def done():
                if select.select([master], [], [], 0.2)[0]:
                    shown.extend(os.read(master, 65536))
                return found(ESCAPES.sub(b"", bytes(shown)))

            try:
                harness.wait_until(done, timeout=60, what=what)
            except harness.Timeout as e:
                raise harness.Timeout("%s; the console showed %r" % (e, bytes(shown))) from None

        def typed(line, mark):
            # Typed at the prompt, as a user would (before it, the terminal
            # would still turn the Enter key into a line feed). `mark` ends
            # the answer: the console echoes the line as typed, "%CD:~0,0%"
            # in it, which the answer shows expanded to nothing; the next
            # prompt follows it.
            start = len(ESCAPES.sub(b"", bytes(shown)))
            os.write(master, line.encode() + b" & echo [%CD:~0,0%" + mark.encode() + b"]\r")
            end = b"[" + mark.encode() + b"]"
            read_until(lambda text: prompt in text[text.find(end, start) + 1:] if end in text[start:] else False,
                       "cmd's answer to %r" % line)
            text = ESCAPES.sub(b"", bytes(shown))
            # Line ends as the console writes them, the terminal's CR added.
            return text[start:text.find(end, start)].replace(b"\r\r\n", b"\n")

        read_until(lambda text: prompt in text, "cmd's first prompt")
        typed("echo ready", "ready")
        version = b"huelink %s\n" % project_version().encode()
        for line, shows, status in (("huelink --bogus", b"huelink: unknown argument '--bogus'\n", 2),
                                    ("huelink --version", version, 0), ("huelink --help > help.txt", b"", 0)):
            with self.subTest(line=line):
                self.assertIn(shows, typed(line, "ran"))
                # A line of its own: cmd expands %ERRORLEVEL% as it reads a line.
                self.assertIn(b"status=%d\n" % status, typed("echo status=%ERRORLEVEL%", "status"))
        self.assertTrue(self.read("help.txt").startswith(CommandLineTest.USAGE), self.read("help.txt"))
        # A German console's code page: the file holds its bytes, and `type`
        # shows them as they were meant.
        typed("chcp 850", "cp")
        answer = typed("huelink --list-ports > p.txt & type p.txt", "listed")
        self.assertIn(self.settings_line().replace(b"\xc3\xa4", b"\x84"), self.read("p.txt").splitlines())
        self.assertIn(self.settings_line(), answer.splitlines())

    def test_huelink_finds_the_twin_before_huelink_exe(self):
        # Another program as huelink.exe: only the twin answers --version.
        shutil.copy2(os.path.join(os.path.dirname(harness.PROGRAM), "end_session_probe.exe"),
                     os.path.join(self.folder, "huelink.exe"))
        done = subprocess.run(["wine", "cmd", "/c", "huelink --version & echo status=%ERRORLEVEL%"],
                              cwd=self.folder, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=120)
        self.assertEqual(done.stdout.replace(b"\r\n", b"\n"),
                         b"huelink %s\nstatus=0\n" % project_version().encode())

    def test_a_plain_start_hands_over_to_the_windowed_program_and_returns_at_once(self):
        pty = harness.PtyPort()
        self.addCleanup(pty.close)
        prefix.map_port(3, pty.slave_path)
        self.addCleanup(prefix.unmap_port, 3)
        # cmd's output goes to a file: under Wine, huelink.exe keeps the
        # descriptors of the process that started it, and a pipe would stay
        # open for as long as the window.
        out_path = os.path.join(os.path.dirname(self.folder), "cmd.txt")
        with open(out_path, "wb") as out:
            done = subprocess.run(["wine", "cmd", "/c", "huelink & echo status=%ERRORLEVEL%"], cwd=self.folder,
                                  env=self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=out, timeout=120)
        self.assertEqual(done.returncode, 0)
        with open(out_path, "rb") as f:
            self.assertEqual(f.read().replace(b"\r\n", b"\n"), b"status=0\n")

        def window():
            found = x_server.tool("xdotool", "search", "--name", "^huelink$", check=False).stdout.split()
            for wid in found:
                win = harness.Window(x_server, wid.decode())
                if win.mapped():
                    return win
            return None

        win = harness.wait_until(window, timeout=FIELD_DEADLINE, what="huelink.exe's window")
        win.activate()
        win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
        win.click_at(300, 100)
        self.assertEqual(pty.wait_messages(1), [fm.colour_text(fm.field_colour(300, 100)).encode()])
        win.key("a")
        harness.wait_until(lambda: not window(), timeout=30, what="huelink.exe to end")

    def test_without_huelink_exe_beside_it_a_plain_start_fails_and_says_why(self):
        os.remove(os.path.join(self.folder, "huelink.exe"))
        done = subprocess.run(["wine", "huelink.com"], cwd=self.folder, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 1)
        self.assertRegex(done.stderr.decode(errors="replace"),
                         r"^huelink: cannot start %s\\huelink\.exe: \S[^\n]*\n$" % re.escape(self.windows_folder))


class NoDisplayTest(unittest.TestCase):
    def test_without_an_x_server_it_says_why_and_exits_1(self):
        # A prefix of its own: Wine's desktop process of the shared one is
        # attached to the test X server.
        bare = wine_rig.WinePrefix(harness.clean_env())
        self.addCleanup(bare.close)
        program = wine_rig.WineProgram(bare, harness.clean_env())
        self.addCleanup(program.close)
        self.assertEqual(program.wait_exit(), 1)
        err = program.stderr().decode(errors="replace")
        self.assertRegex(err, r"(?m)^huelink: cannot open a window: \S.*$")


if __name__ == "__main__":
    harness.main()
