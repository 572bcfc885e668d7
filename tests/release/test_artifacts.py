"""The release packages in dist/ (made by tools/release), unpacked as a user
would and run end to end under Xvfb with openbox, a pseudo-terminal as the
board's serial port:

- each .deb (PC, arm64, armhf), extracted with dpkg-deb -x into a scratch root,
  its usr/bin/huelink run from there with the user's settings in
  $XDG_CONFIG_HOME/huelink/ (huelink.ini and a com1 link to the pty);
- each tarball, unpacked with tar, its huelink run from its folder with a
  com1 link beside it;
- the zip, unpacked into a folder whose name has a space and letters beyond
  ASCII, its huelink.exe run under Wine with COM3 mapped to the pty;
- the installer, run silently in a fresh Wine prefix: its files, Start-menu
  entries (the program, its settings in Notepad, the README) and entry in
  the list of installed apps, the program started as its shortcut says,
  the COM port it writes into huelink.ini for the ports the serial-port map
  lists, an install over it, an uninstall and an install while huelink
  runs (both refused, nothing changed), and the quiet uninstall, which
  returns once all is removed.

The Arm programs (arm64 and armhf) run under qemu's user-mode emulator with
the Arm libraries of the multiarch folders (an emulated X client of the
same Xvfb). Each time:
the whole colour field shows, a click sends exactly the colour's R,G,B and a
line feed, a key ends the program with status 0. Beside that, the checksums,
what the .debs hold, the icon inside huelink.exe, tools/sign on copies of the
Windows programs with a certificate made for the test, an installer signed
all through with it (every program and plug-in inside, as 7-Zip lists
them, verifies), and the release built
a second time (tools/release in a copy of the sources elsewhere, a few
minutes) giving the same bytes.
tools/setup --release-tests installs what it needs.

    python3 tests/release/test_artifacts.py [--dist DIR]
"""

import argparse
import calendar
import gzip
import hashlib
import io
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import time
import unittest
import zipfile

_HERE = os.path.dirname(os.path.abspath(__file__))
_ROOT = os.path.normpath(os.path.join(_HERE, "..", ".."))

# The rig is found through PYTHONPATH=tests, as for every end-to-end suite.
from rig import field_model as fm  # noqa: E402
from rig import harness  # noqa: E402
from rig.png import png_image  # noqa: E402
from rig.project import project_facts, project_version  # noqa: E402
from windows import pe_resources, shell_link, wine_rig  # noqa: E402
from windows.icon_images import icon_image  # noqa: E402

DIST = os.path.join(_ROOT, "dist")

# Generous: a Release build is quick, but Wine on a loaded machine is not.
FIELD_DEADLINE = 60.0

# Where the test clicks, and what the port must then receive.
PICK = (300, 100)

ICON_SIZES = (16, 32, 48, 64, 128, 256)

# Tracked as the rig tracks its own, so that an interrupted run still ends
# and removes them.
_mkdtemp, _rmtree, _track = harness.temp_folder, harness.remove_folder, harness.track


VERSION = project_version()
ZIP = "huelink-%s-windows-x86_64.zip" % VERSION
SETUP = "huelink-%s-windows-x86_64-setup.exe" % VERSION


class Linux:
    """One Linux machine the packages are made for: Debian's name for it,
    the tarball's, the program's dynamic loader, the machine readelf names,
    and, for an Arm one, the qemu user-mode emulator that runs its programs
    here, taking their libraries from the multiarch folders. Debian 12's qemu
    (7.2) lacks the terminal calls TCGETS2 and TCSETS2, as some systems do:
    the program then sets its port's standard speeds through plain termios,
    so it runs there as it is."""

    def __init__(self, debian, tarball, loader, machine, emulator=None):
        self.debian, self.loader, self.machine = debian, loader, machine
        self.emulator = emulator
        self.deb = "huelink_%s_%s.deb" % (VERSION, debian)
        self.tarball_machine = tarball
        self.tarball = "huelink-%s-linux-%s.tar.gz" % (VERSION, tarball)

    def command(self, program):
        return [self.emulator, program] if self.emulator else [program]


PC = Linux("amd64", "x86_64", "ld-linux-x86-64.so.2", "Advanced Micro Devices X86-64")
ARM64 = Linux("arm64", "arm64", "ld-linux-aarch64.so.1", "AArch64", "qemu-aarch64-static")
ARMHF = Linux("armhf", "armhf", "ld-linux-armhf.so.3", "ARM", "qemu-arm-static")
LINUX = (PC, ARM64, ARMHF)
PACKAGES = sorted([m.deb for m in LINUX] + [m.tarball for m in LINUX] + [ZIP, SETUP])


def source_license():
    with open(os.path.join(_ROOT, "LICENSE"), "rb") as f:
        return f.read()


def artifact(name):
    return os.path.join(DIST, name)


def scratch(test, prefix):
    """A fresh folder, removed when the test ends (or the run is cut short)."""
    path = _mkdtemp(prefix)
    test.addCleanup(_rmtree, path)
    return path


class UnpackedProgram(harness.Program):
    """A program started where its package put it (nothing is copied), from
    the working folder `cwd`. `command` is the program, or e.g. wine and the
    program. Only its stdout and stderr files live in a folder of its own."""

    def __init__(self, command, env, cwd):
        self.folder = _mkdtemp("huelink-release-run-")
        self.path = command[-1]
        self._out = open(os.path.join(self.folder, "stdout.txt"), "w+b")
        self._err = open(os.path.join(self.folder, "stderr.txt"), "w+b")
        self.started = time.monotonic()
        self.proc = _track(subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                            stdout=self._out, stderr=self._err, start_new_session=True))
        self.pid = self.proc.pid


def run_program(test, command, env, x=None, extra_env=None):
    """Starts `command` on X server `x` (a fresh one when None) from a working
    folder of its own, so that only the program's own place can lead it to
    its settings. Returns (x, program)."""
    if x is None:
        x = harness.XServer()
        test.addCleanup(x.close)
    run_env = dict(env)
    run_env.update(extra_env or {})
    program = UnpackedProgram(command, run_env, scratch(test, "huelink-release-cwd-"))
    test.addCleanup(program.close)
    return x, program


def pick_and_quit(test, x, program, port):
    """The user's round: the field shows, a click sends its colour, a key ends it."""
    win = harness.find_window(x, program, timeout=FIELD_DEADLINE)
    win.activate()
    win.wait_for_image(fm.colour_field(), FIELD_DEADLINE, "the whole colour field")
    win.click_at(*PICK)
    text = fm.colour_text(fm.field_colour(*PICK)).encode()
    port.wait_messages(1)
    win.key("q")
    test.assertEqual(program.wait_exit(), 0, program.stderr())
    test.assertEqual(port.data(), text + b"\n")


def fresh_port(test):
    port = harness.PtyPort()
    test.addCleanup(port.close)
    return port


# What a user's README answers, on every system, and on Linux beside it.
README_TOPICS = ("Error opening", "Check Arduino connection", "the LED does not change",
                 "other colours than the window", "restarts when huelink starts", "CommonAnode",
                 "huelink-receiver")
LINUX_README_TOPICS = ("--list-ports", "/dev/serial/by-id/", "dialout", "~/.config/huelink/huelink.ini",
                       "/etc/huelink/huelink.ini")
# Each package's copy of the sketch's README speaks of that package: where
# its sketch is (and not where the others keep theirs), and nothing of the
# source tree, whose section only the repository's copy has.
SKETCH_PLACES = {"deb": "/usr/share/doc/huelink/examples/huelink-receiver/",
                 "portable": "huelink-%s/huelink-receiver" % VERSION,
                 "windows": "%LOCALAPPDATA%\\Programs\\huelink"}
SOURCE_TREE_WORDS = ("build/", "examples/arduino", "tools/", "From the source tree", "<!--")


def check_user_documents(test, readme, sketch_readme, topics, place):
    """The package's README (text) answers `topics` and is not the
    developers' README; the sketch's README (text) speaks of the package
    `place` (a key of SKETCH_PLACES) and sends no one into the source tree."""
    for topic in topics:
        test.assertIn(topic, readme)
    test.assertNotIn("tools/check", readme, "the developers' README")
    for word in SOURCE_TREE_WORDS:
        test.assertNotIn(word, sketch_readme, "the sketch's README")
    for other, words in SKETCH_PLACES.items():
        (test.assertIn if other == place else test.assertNotIn)(words, sketch_readme, "the sketch's README")


def first_run_steps(readme):
    """The section "First run" of a Linux README, up to the next heading."""
    heading = "First run\n---------\n"
    steps = readme[readme.index(heading) + len(heading):]
    following = re.search(r"\n\n[^\n]+\n-{3,}\n", steps)
    return steps[:following.start()] if following else steps


def check_first_run(test, readme, settings_line):
    """The first steps say how to join dialout, and list the ports before
    the settings line is written, which is never a guessed COM1."""
    steps = first_run_steps(readme)
    test.assertIn('sudo adduser "$USER" dialout', steps)
    test.assertIn("--list-ports", steps)
    test.assertIn(settings_line, steps)
    test.assertLess(steps.index("--list-ports"), steps.index(settings_line))
    test.assertNotIn("COM1:", steps)


class Checksums(unittest.TestCase):
    def test_sha256sums_covers_every_package_and_matches_them(self):
        with open(artifact("SHA256SUMS")) as f:
            listed = dict(reversed(line.split()) for line in f if line.strip())
        self.assertEqual(sorted(listed), PACKAGES)
        self.assertEqual(sorted(os.listdir(DIST)), sorted(PACKAGES + ["SHA256SUMS"]))
        for name, digest in listed.items():
            with open(artifact(name), "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest, name)


def extracted_deb(test, machine):
    root = scratch(test, "huelink-release-deb-")
    harness.run(["dpkg-deb", "-x", artifact(machine.deb), root])
    return root


def elf_facts(path):
    """(the machine, the shared libraries needed) of an ELF program."""
    header = harness.run(["readelf", "-h", path]).stdout.decode()
    dynamic = harness.run(["readelf", "-d", path]).stdout.decode()
    machine = re.search(r"Machine:\s+(.+)", header).group(1).strip()
    return machine, set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic))


class DebianPackageCases:
    """What each Linux machine's .deb holds, and its program run from it."""
    MACHINE = None

    def field(self, name):
        return harness.run(["dpkg-deb", "-f", artifact(self.MACHINE.deb), name]).stdout.decode().strip()

    def extracted(self):
        return extracted_deb(self, self.MACHINE)

    def test_control_fields_and_the_default_settings_as_a_conffile(self):
        self.assertEqual(self.field("Package"), "huelink")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), self.MACHINE.debian)
        # From the binary's own libraries: SDL2's runtime comes with it.
        self.assertIn("libsdl2-2.0-0", self.field("Depends"))
        control = scratch(self, "huelink-release-control-")
        harness.run(["dpkg-deb", "-e", artifact(self.MACHINE.deb), control])
        with open(os.path.join(control, "conffiles")) as f:
            self.assertEqual(f.read().split(), ["/etc/huelink/huelink.ini"])

    def test_files_where_the_desktop_and_the_system_look_for_them(self):
        root = self.extracted()
        with open(os.path.join(root, "etc/huelink/huelink.ini"), "rb") as f:
            self.assertEqual(f.readline(), b"COM1:9600\n")
            # Below the line that is read: what it means, where a user's own goes.
            self.assertIn(b"~/.config/huelink/huelink.ini", f.read())
        self.assertTrue(os.access(os.path.join(root, "usr/bin/huelink"), os.X_OK))
        self.assertEqual(elf_facts(os.path.join(root, "usr/bin/huelink"))[0], self.MACHINE.machine)
        # The licence as Debian states it, for the same holder as LICENSE.
        with open(os.path.join(root, "usr/share/doc/huelink/copyright"), "rb") as f:
            copyright_file = f.read()
        holder = source_license().split(b"\n")[0][len(b"Copyright "):]
        self.assertIn(b"Copyright: " + holder + b"\nLicense: Expat\n", copyright_file)
        for path in ("usr/share/man/man1/huelink.1.gz",
                     "usr/share/doc/huelink/copyright",
                     "usr/share/doc/huelink/changelog.gz",
                     "usr/share/doc/huelink/README.gz",
                     "usr/share/doc/huelink/examples/huelink-receiver/huelink-receiver.ino"):
            self.assertTrue(os.path.isfile(os.path.join(root, path)), path)
        desktop = os.listdir(os.path.join(root, "usr/share/applications"))
        self.assertEqual(len(desktop), 1, desktop)
        with open(os.path.join(root, "usr/share/applications", desktop[0])) as f:
            entry = f.read()
        self.assertRegex(entry, r"(?m)^Exec=huelink$")
        self.assertRegex(entry, r"(?m)^Icon=huelink$")
        # The window's class, so that docks tie the window to this entry.
        self.assertRegex(entry, r"(?m)^StartupWMClass=huelink$")
        app_id = desktop[0][:-len(".desktop")]
        with open(os.path.join(root, "usr/share/metainfo", app_id + ".metainfo.xml")) as f:
            metainfo = f.read()
        self.assertIn('<release version="%s"' % VERSION, metainfo)
        self.assertIn("<launchable type=\"desktop-id\">%s</launchable>" % desktop[0], metainfo)

    def test_lintian_finds_no_file_call_without_large_file_support(self):
        """On a 32-bit machine a program built without 64-bit file offsets
        calls the C library's 32-bit stat, open and readdir, which fail on
        large inode numbers; lintian names it (an experimental tag, shown
        only when asked for)."""
        tag = "binary-file-built-without-LFS-support"
        found = harness.run(["lintian", "--display-experimental", "--tags", tag, artifact(self.MACHINE.deb)],
                            timeout=300).stdout.decode()
        self.assertNotIn(tag, found)

    def test_a_readme_for_users_and_the_sketch_with_its_own(self):
        root = self.extracted()
        with gzip.open(os.path.join(root, "usr/share/doc/huelink/README.gz"), "rt") as f:
            readme = f.read()
        with open(os.path.join(root, "usr/share/doc/huelink/examples/huelink-receiver/README.md")) as f:
            sketch_readme = f.read()
        check_user_documents(self, readme, sketch_readme, README_TOPICS + LINUX_README_TOPICS, "deb")
        self.assertIn("/usr/share/doc/huelink/examples/huelink-receiver/", readme)
        check_first_run(self, readme, "echo COM2:9600 > ~/.config/huelink/huelink.ini")

    def test_an_icon_of_each_size_opaque_inside_and_clear_at_the_corners(self):
        root = self.extracted()
        stored, sizes = 0, []
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/huelink.png" % (size, size))
                with open(path, "rb") as f:
                    blob = f.read()
                stored += len(blob)
                sizes.append("%d px %d B" % (size, len(blob)))
                width, height, rows = png_image(blob)
                self.assertEqual((width, height), (size, size))
                alpha = lambda x, y: rows[y][4 * x + 3]  # noqa: E731
                self.assertEqual([alpha(0, 0), alpha(size - 1, 0), alpha(0, size - 1),
                                  alpha(size - 1, size - 1)], [0, 0, 0, 0])
                self.assertEqual(alpha(size // 2, size // 2), 255)
                # The field's hue runs across: the top row is not one colour.
                top = rows[size // 8 + 1]
                colours = {bytes(top[4 * x:4 * x + 3]) for x in range(size // 8 + 1, size - size // 8 - 1)}
                self.assertGreater(len(colours), 2)
        # Compressed: the icons' pixels (4 bytes each) take well over six
        # times the room their files do.
        pixels = sum(4 * size * size for size in ICON_SIZES)
        print("(%s) " % ", ".join(sizes), end="", file=sys.stderr, flush=True)
        self.assertLess(stored, pixels / 6, "%d bytes of icons for %d bytes of pixels" % (stored, pixels))

    def test_the_installed_program_reads_the_users_settings_folder(self):
        root = self.extracted()
        config = scratch(self, "huelink-release-config-")
        settings = os.path.join(config, "huelink")
        os.mkdir(settings)
        port = fresh_port(self)
        with open(os.path.join(settings, "huelink.ini"), "wb") as f:
            f.write(b"COM1:9600\n")
        os.symlink(port.slave_path, os.path.join(settings, "com1"))
        home = scratch(self, "huelink-release-home-")
        x = harness.XServer()
        self.addCleanup(x.close)
        _, program = run_program(self, self.MACHINE.command(os.path.join(root, "usr/bin/huelink")), x.env, x,
                                 {"XDG_CONFIG_HOME": config, "HOME": home})
        pick_and_quit(self, x, program, port)


class DebianPackage(DebianPackageCases, unittest.TestCase):
    MACHINE = PC


class CrossBuiltDebianPackageCases(DebianPackageCases):
    def test_the_pc_packages_files_but_its_own_program(self):
        """Everything but the program is the same file in both packages: a
        cross build leaves out nothing and draws the same icons."""
        arm, pc = self.extracted(), extracted_deb(self, PC)

        def files(root):
            found = {}
            for folder, _, names in os.walk(root):
                for name in names:
                    path = os.path.join(folder, name)
                    with open(path, "rb") as f:
                        found[os.path.relpath(path, root)] = (os.stat(path).st_mode, f.read())
            return found

        arm_files, pc_files = files(arm), files(pc)
        self.assertEqual(sorted(arm_files), sorted(pc_files))
        differing = sorted(p for p in arm_files if arm_files[p] != pc_files[p])
        self.assertEqual(differing, ["usr/bin/huelink"])


class DebianPackageArm64(CrossBuiltDebianPackageCases, unittest.TestCase):
    MACHINE = ARM64


class DebianPackageArmhf(CrossBuiltDebianPackageCases, unittest.TestCase):
    MACHINE = ARMHF


class PortableFolderCases:
    MACHINE = None

    def test_runs_from_where_it_is_unpacked_with_a_com1_link_beside_it(self):
        place = scratch(self, "huelink-release-tar-")
        harness.run(["tar", "xzf", artifact(self.MACHINE.tarball), "-C", place])
        self.assertEqual(os.listdir(place), ["huelink-%s" % VERSION])
        folder = os.path.join(place, "huelink-%s" % VERSION)
        self.assertEqual(sorted(os.listdir(folder)),
                         ["LICENSE", "README", "huelink", "huelink-receiver", "huelink.ini"])
        with open(os.path.join(folder, "LICENSE"), "rb") as f:
            self.assertEqual(f.read(), source_license())
        with open(os.path.join(folder, "README")) as f:
            readme = f.read()
        self.assertIn("libsdl2-2.0-0", readme)
        # It names its own machine and tarball, not the PC's.
        self.assertIn("for Linux (%s)" % self.MACHINE.tarball_machine, readme.split("\n")[0])
        self.assertIn("tar xzf %s" % self.MACHINE.tarball, readme)
        with open(os.path.join(folder, "huelink-receiver", "README.md")) as f:
            check_user_documents(self, readme, f.read(), README_TOPICS + LINUX_README_TOPICS, "portable")
        check_first_run(self, readme, "COM2:9600")
        # The folder with the sketch is unpacked before the step that uses it.
        steps = first_run_steps(readme)
        self.assertLess(steps.index("tar xzf"), steps.index("huelink-receiver"))
        # What its README promises: SDL2 beside the C and C++ runtimes that
        # every system has, nothing more (Xlib, RandR's and the X
        # screen-saver library come with SDL2's runtime, which depends on
        # them).
        machine, needed = elf_facts(os.path.join(folder, "huelink"))
        self.assertEqual(machine, self.MACHINE.machine)
        self.assertLessEqual(needed, {"libSDL2-2.0.so.0", "libX11.so.6", "libXrandr.so.2", "libXss.so.1",
                                      "libc.so.6", "libm.so.6", self.MACHINE.loader, "libstdc++.so.6",
                                      "libgcc_s.so.1"})
        self.assertIn("libSDL2-2.0.so.0", needed)
        port = fresh_port(self)
        os.symlink(port.slave_path, os.path.join(folder, "com1"))
        x = harness.XServer()
        self.addCleanup(x.close)
        _, program = run_program(self, self.MACHINE.command(os.path.join(folder, "huelink")), x.env, x)
        pick_and_quit(self, x, program, port)


class PortableFolder(PortableFolderCases, unittest.TestCase):
    MACHINE = PC


class PortableFolderArm64(PortableFolderCases, unittest.TestCase):
    MACHINE = ARM64


class PortableFolderArmhf(PortableFolderCases, unittest.TestCase):
    MACHINE = ARMHF


class WindowsZip(unittest.TestCase):
    # A space and letters beyond ASCII, as in many a Windows user's folder.
    FOLDER = "Jos\u00e9 \u00c5ngstr\u00f6m"

    def unpacked(self):
        place = os.path.join(scratch(self, "huelink-release-zip-"), self.FOLDER)
        with zipfile.ZipFile(artifact(ZIP)) as z:
            z.extractall(place)
        (top,) = os.listdir(place)
        return os.path.join(place, top)

    def test_contents_stripped_program_and_windows_line_ends(self):
        folder = self.unpacked()
        self.assertEqual(sorted(os.listdir(folder)),
                         ["LICENSE.txt", "README.txt", "huelink-receiver", "huelink.com", "huelink.exe",
                          "huelink.ini"])
        with open(os.path.join(folder, "LICENSE.txt"), "rb") as f:
            self.assertEqual(f.read(), source_license().replace(b"\n", b"\r\n"))
        with open(os.path.join(folder, "huelink.ini"), "rb") as f:
            self.assertEqual(f.readline(), b"COM1:9600\r\n")
        with open(os.path.join(folder, "README.txt"), "rb") as f:
            readme = f.read()
        self.assertEqual(readme.count(b"\n"), readme.count(b"\r\n"), "README.txt: LF without CR")
        for topic in (b"Device Manager", b"CH340", b"Serial Monitor", b"Extract All", b"plain text",
                      b"SmartScreen", b"Smart App Control", b"Unblock", SETUP.encode()):
            self.assertIn(topic, readme)
        with open(os.path.join(folder, "huelink-receiver", "README.md"), encoding="utf-8") as f:
            check_user_documents(self, readme.decode(), f.read(), README_TOPICS, "windows")
        # Stripped: no symbol table left in the PE header.
        with open(os.path.join(folder, "huelink.exe"), "rb") as f:
            image = f.read(4096)
        pe, = struct.unpack_from("<I", image, 0x3C)
        self.assertEqual(image[pe:pe + 4], b"PE\0\0")
        symbols, = struct.unpack_from("<I", image, pe + 4 + 12)  # NumberOfSymbols
        self.assertEqual(symbols, 0, "huelink.exe still has a symbol table")
        # Dated by the commit (strip writes SOURCE_DATE_EPOCH there), not
        # by the time it was linked: the same sources give the same file.
        stamp, = struct.unpack_from("<I", image, pe + 4 + 4)  # TimeDateStamp
        self.assertEqual(stamp, commit_time())

    def test_runs_under_wine_from_a_folder_with_a_space_and_non_ascii_letters(self):
        folder = self.unpacked()
        # The user's edit: the board's port on the first line, the
        # explanations below it kept.
        ini = os.path.join(folder, "huelink.ini")
        with open(ini, "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[0] = b"COM3:9600"
        with open(ini, "wb") as f:
            f.write(b"\r\n".join(lines))
        x = harness.XServer()
        self.addCleanup(x.close)
        prefix = wine_rig.WinePrefix(x.env)
        self.addCleanup(prefix.close)
        port = fresh_port(self)
        prefix.map_port(3, port.slave_path)
        _, program = run_program(self, ["wine", os.path.join(folder, "huelink.exe")], x.env, x, prefix.env)
        pick_and_quit(self, x, program, port)


def deb_icons(test):
    """{size: RGBA rows} of the .deb's icons."""
    root = extracted_deb(test, PC)
    icons = {}
    for size in ICON_SIZES:
        with open(os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/huelink.png" % (size, size)), "rb") as f:
            icons[size] = png_image(f.read())
    return icons


class WindowsIcon(unittest.TestCase):
    def test_the_zips_program_carries_the_debian_packages_icon_at_every_size(self):
        with zipfile.ZipFile(artifact(ZIP)) as z:
            (name,) = [n for n in z.namelist() if n.endswith("/huelink.exe")]
            images = pe_resources.icon_group(pe_resources.resources(z.read(name)), 1)
        self.assertEqual([w for w, _, _, _ in images], list(ICON_SIZES))
        linux = deb_icons(self)
        for size, (_, _, _, blob) in zip(ICON_SIZES, images):
            with self.subTest(size=size):
                kind, width, height, rows = icon_image(blob)
                self.assertEqual((width, height, rows), linux[size])
                self.assertEqual(kind, "png" if size == 256 else "dib")


UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\huelink"

# What the installer puts into the program's folder, the uninstaller beside.
INSTALLED = ["LICENSE.txt", "README.txt", "huelink-receiver/README.md", "huelink-receiver/huelink-receiver.ino",
             "huelink.com", "huelink.exe", "huelink.ini", "uninstall.exe"]

# The quiet uninstall runs the uninstaller itself, which leaves a copy of
# itself in %TEMP% to remove uninstall.exe and the folder once it has ended.
CLEANUP_DEADLINE = 30.0

# The serial-port map: the kernel's device name of each port present, and
# its COMn. Wine fills in its own (\Device\Serial0 = COM1) at each start.
SERIAL_MAP = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"

# The installer's three Start-menu entries, by file name.
START_MENU = ("huelink.lnk", "huelink settings.lnk", "huelink README.lnk")


class InstallPrefix:
    """A fresh Wine prefix on X server `x`, its one user's folders, and the
    installer and uninstaller run there as that user would run them silently."""

    def __init__(self, test, x):
        self.prefix = wine_rig.WinePrefix(x.env)
        test.addCleanup(self.prefix.close)
        # No menu entries of the prefix's in the desktop of whoever runs this.
        self.prefix.env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
        self.env = dict(x.env)
        self.env.update(self.prefix.env)
        users = os.path.join(self.prefix.path, "drive_c", "users")
        (user,) = [u for u in os.listdir(users) if u != "Public"]
        home = os.path.join(users, user)
        self.folder = os.path.join(home, "AppData", "Local", "Programs", "huelink")
        self.start_menu = os.path.join(home, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs")
        self.shortcut = os.path.join(self.start_menu, "huelink.lnk")

    def wine(self, *args, check=True, timeout=120):
        return harness.run(["wine", *args], env=self.env, timeout=timeout, check=check)

    def windows_path(self, path):
        return self.wine("winepath", "-w", path).stdout.decode().strip()

    def unix_path(self, path):
        return self.wine("winepath", "-u", path).stdout.decode().strip()

    def set_serial_map(self, ports):
        """The serial-port map as {kernel device name: "COMn"}, nothing else."""
        listed = self.wine("reg", "query", SERIAL_MAP, check=False).stdout.decode()
        for device in re.findall(r"(?m)^ {4}(\S+) {4}REG_SZ", listed):
            self.wine("reg", "delete", SERIAL_MAP, "/v", device, "/f")
        for device, name in ports.items():
            self.wine("reg", "add", SERIAL_MAP, "/v", device, "/t", "REG_SZ", "/d", name, "/f")

    def install(self, check=True):
        return self.wine(artifact(SETUP), "/S", check=check)

    def entry(self):
        """{value name: (type, data)} of the uninstall entry; None when there is none."""
        done = self.wine("reg", "query", UNINSTALL_KEY, check=False)
        if done.returncode != 0:
            return None
        return {name: (kind, data) for name, kind, data in
                re.findall(r"(?m)^ {4}(\S+) {4}(REG_\w+) {4}(.*?)\r?$", done.stdout.decode())}

    def files(self):
        """The program folder's files, relative and sorted; None when it is gone."""
        if not os.path.isdir(self.folder):
            return None
        return sorted(os.path.relpath(os.path.join(d, f), self.folder)
                      for d, _, names in os.walk(self.folder) for f in names)

    def shortcuts(self):
        """The installer's Start-menu entries present: {name: shell_link facts}."""
        found = {}
        for name in START_MENU:
            path = os.path.join(self.start_menu, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    found[name] = shell_link.shell_link(f.read())
        return found

    def quiet_uninstall(self):
        """Runs the entry's quiet uninstall command as a package manager
        would, and returns its status once it has returned."""
        command = self.entry()["QuietUninstallString"][1]
        program, arguments = re.fullmatch(r'"([^"]+)"\s*(.*)', command).groups()
        return self.wine(program, *arguments.split(), check=False).returncode

    def uninstall(self):
        """The quiet uninstall, which must succeed, and then the moment its
        copy in %TEMP% takes to remove uninstall.exe."""
        status = self.quiet_uninstall()
        if status != 0:
            raise AssertionError("the quiet uninstall failed with status %d" % status)
        uninstaller = os.path.join(self.folder, "uninstall.exe")
        harness.wait_until(lambda: not os.path.exists(uninstaller), CLEANUP_DEADLINE, "uninstall.exe to go")


def zip_files():
    """{path inside the program folder: bytes} of the zip."""
    with zipfile.ZipFile(artifact(ZIP)) as z:
        return {n.split("/", 1)[1]: z.read(n) for n in z.namelist() if not n.endswith("/")}


class WindowsInstaller(unittest.TestCase):
    def read(self, place, name):
        with open(os.path.join(place.folder, name), "rb") as f:
            return f.read()

    def edit_settings(self, place, first_line):
        """The user's edit: the board's port on the first line, the
        explanations below it kept."""
        lines = self.read(place, "huelink.ini").split(b"\r\n")
        lines[0] = first_line
        with open(os.path.join(place.folder, "huelink.ini"), "wb") as f:
            f.write(b"\r\n".join(lines))

    def test_a_silent_install_puts_the_zips_files_a_shortcut_and_an_entry_in_place(self):
        x = harness.XServer()
        self.addCleanup(x.close)
        place = InstallPrefix(self, x)
        place.install()
        self.assertEqual(place.files(), INSTALLED)
        for name, content in zip_files().items():
            self.assertEqual(self.read(place, name), content, name)

        folder = place.windows_path(place.folder)
        program = folder + "\\huelink.exe"
        links = place.shortcuts()
        self.assertEqual(sorted(links), sorted(START_MENU))
        link = links["huelink.lnk"]
        self.assertEqual((link["target"], link["working_dir"], link["arguments"]), (program, folder, ""))
        self.assertEqual((link["icon"], link["icon_index"]), (program, 0))
        # The settings in Notepad, which keeps them plain text; the README
        # as Windows opens a text file.
        notepad = place.windows_path(os.path.join(place.prefix.path, "drive_c", "windows", "notepad.exe"))
        settings = links["huelink settings.lnk"]
        self.assertEqual((settings["target"].lower(), settings["arguments"]),
                         (notepad.lower(), '"%s\\huelink.ini"' % folder))
        self.assertEqual(links["huelink README.lnk"]["target"], folder + "\\README.txt")

        entry = place.entry()
        uninstaller = '"%s\\uninstall.exe"' % folder
        self.assertEqual({name: data for name, (_, data) in entry.items() if name != "EstimatedSize"}, {
            "DisplayName": "huelink",
            "DisplayVersion": VERSION,
            "Publisher": project_facts()["huelinkAuthors"],
            "DisplayIcon": program + ",0",
            "InstallLocation": folder,
            "URLInfoAbout": project_facts()["huelinkHomepage"],
            "UninstallString": uninstaller,
            # _?= makes the uninstaller do the work itself, so that the
            # command returns only once it is done.
            "QuietUninstallString": uninstaller + " /S _?=" + folder,
            "NoModify": "0x1",
            "NoRepair": "0x1",
        })
        kind, size = entry["EstimatedSize"]
        self.assertEqual(kind, "REG_DWORD")
        # In KiB, each file rounded.
        total = sum(os.path.getsize(os.path.join(place.folder, n)) for n in INSTALLED) / 1024
        self.assertLessEqual(abs(int(size, 16) - total), len(INSTALLED), (size, total))

        # Started as the shortcut starts it: its program, in its folder.
        self.edit_settings(place, b"COM3:9600")
        port = fresh_port(self)
        place.prefix.map_port(3, port.slave_path)
        program = UnpackedProgram(["wine", place.unix_path(link["target"])], place.env,
                                  place.unix_path(link["working_dir"]))
        self.addCleanup(program.close)
        pick_and_quit(self, x, program, port)

    def test_an_install_over_it_keeps_changed_settings_and_the_uninstall_leaves_only_them(self):
        x = harness.XServer()
        self.addCleanup(x.close)
        place = InstallPrefix(self, x)
        place.install()
        self.edit_settings(place, b"COM7:115200")
        changed = self.read(place, "huelink.ini")
        place.install()
        self.assertEqual(place.files(), INSTALLED)
        self.assertEqual(self.read(place, "huelink.ini"), changed)

        place.uninstall()
        self.assertEqual(place.files(), ["huelink.ini"])
        self.assertEqual(self.read(place, "huelink.ini"), changed)
        self.assertEqual(place.shortcuts(), {})
        self.assertIsNone(place.entry())

    def test_the_settings_name_the_one_usb_serial_device_present(self):
        # Wine's device setup knows no ports, so the kernel's device names
        # tell a USB serial device (usbser, FTDI, Silicon Labs) from a port
        # of the machine and from Bluetooth. Only a single one is chosen: of
        # two, only the user knows which is the board.
        cases = [
            ({r"\Device\Serial0": "COM1", r"\Device\USBSER000": "COM7"}, b"COM7:9600"),
            ({r"\Device\VCP0": "COM12", r"\Device\BthModem0": "COM4"}, b"COM12:9600"),
            ({r"\Device\Serial0": "COM1"}, None),
            ({r"\Device\USBSER000": "COM7", r"\Device\Silabser0": "COM9"}, None),
        ]
        x = harness.XServer()
        self.addCleanup(x.close)
        place = InstallPrefix(self, x)
        shipped = zip_files()["huelink.ini"]
        for ports, line in cases:
            with self.subTest(ports=ports):
                place.set_serial_map(ports)
                place.install()
                settings = self.read(place, "huelink.ini")
                if line is None:
                    self.assertEqual(settings, shipped)
                    self.assertNotIn("SettingsLine", place.entry())
                else:
                    # The line replaced, the explanations below it kept.
                    self.assertEqual(settings, line + b"\r\n" + shipped.split(b"\r\n", 1)[1])
                    self.assertEqual(place.entry()["SettingsLine"][1], line.decode())
                # Settings the install wrote are none of the user's: they go.
                place.uninstall()
                self.assertIsNone(place.files())

        # Settings of the user's are kept, whatever board is plugged in.
        place.set_serial_map({r"\Device\USBSER000": "COM7"})
        place.install()
        self.edit_settings(place, b"COM3:115200")
        changed = self.read(place, "huelink.ini")
        place.set_serial_map({r"\Device\USBSER001": "COM8"})
        place.install()
        self.assertEqual(self.read(place, "huelink.ini"), changed)
        place.uninstall()
        self.assertEqual(place.files(), ["huelink.ini"])

    def test_while_huelink_runs_an_uninstall_or_an_install_changes_nothing(self):
        x = harness.XServer()
        self.addCleanup(x.close)
        place = InstallPrefix(self, x)
        # The board on COM3, which the install writes into the settings.
        place.set_serial_map({r"\Device\USBSER000": "COM3"})
        place.install()
        port = fresh_port(self)
        place.prefix.map_port(3, port.slave_path)
        program = UnpackedProgram(["wine", os.path.join(place.folder, "huelink.exe")], place.env, place.folder)
        self.addCleanup(program.close)
        win = harness.find_window(x, program, timeout=FIELD_DEADLINE)

        def whole():
            return (place.files(), {n: self.read(place, n) for n in INSTALLED}, place.shortcuts(), place.entry())

        before = whole()
        self.assertEqual(before[0], INSTALLED)
        # Silently: nothing changed, and a status that says so.
        self.assertEqual(place.quiet_uninstall(), 2)
        self.assertEqual(place.install(check=False).returncode, 2)
        self.assertEqual(whole(), before)
        self.assertTrue(program.running())

        win.activate()
        win.key("q")
        self.assertEqual(program.wait_exit(), 0, program.stderr())
        # Once it has returned, all is gone but (for a moment) uninstall.exe.
        self.assertEqual(place.quiet_uninstall(), 0)
        self.assertIn(place.files(), (None, ["uninstall.exe"]))
        self.assertEqual(place.shortcuts(), {})
        self.assertIsNone(place.entry())
        harness.wait_until(lambda: place.files() is None, CLEANUP_DEADLINE, "the folder to go")

    def test_the_pages_picture_is_the_colour_field(self):
        # The last page's picture, 164 x 314 as the pages show it: the hue
        # once across, full brightness at the top falling to row 40 of the
        # field at the bottom (never black), a 24-bit bitmap.
        inside = scratch(self, "huelink-release-picture-")
        harness.run(["7z", "x", "-y", "-o" + inside, artifact(SETUP), "$PLUGINSDIR/modern-wizard.bmp"], timeout=120)
        with open(os.path.join(inside, "$PLUGINSDIR", "modern-wizard.bmp"), "rb") as f:
            bmp = f.read()
        self.assertEqual(bmp[:2], b"BM")
        offset, = struct.unpack_from("<I", bmp, 10)
        width, height, planes, bits, compression = struct.unpack_from("<iiHHI", bmp, 18)
        self.assertEqual((width, height, planes, bits, compression), (164, 314, 1, 24, 0))
        stride = width * 3  # 492: whole 32-bit words already
        self.assertEqual(len(bmp), offset + stride * height)
        for y in range(height):
            row = 255 - math.floor(255 - y / (height - 1) * (255 - 40) + 0.5)
            at = offset + (height - 1 - y) * stride  # bottom row first
            for x in range(width):
                column = int((x + 0.5) * fm.WIDTH / width)
                blue, green, red = bmp[at + 3 * x:at + 3 * x + 3]
                self.assertEqual((red, green, blue), fm.field_colour(column, row), (x, y))

    def test_an_install_that_cannot_replace_the_program_fails(self):
        # As when huelink.exe runs on Windows: a folder in its place, which no
        # file write can replace. A silent install must not report success
        # with the old program (here: none) left in place.
        x = harness.XServer()
        self.addCleanup(x.close)
        place = InstallPrefix(self, x)
        place.install()
        program = os.path.join(place.folder, "huelink.exe")
        os.remove(program)
        os.mkdir(program)
        self.assertNotEqual(place.wine(artifact(SETUP), "/S", check=False).returncode, 0)

    def test_an_uninstall_takes_unchanged_settings_and_the_folder_with_it(self):
        x = harness.XServer()
        self.addCleanup(x.close)
        place = InstallPrefix(self, x)
        place.install()
        # A file of the user's own in the sketch's folder stays, and so does
        # that folder.
        with open(os.path.join(place.folder, "huelink-receiver", "notes.txt"), "wb") as f:
            f.write(b"pin 9 red\r\n")
        place.uninstall()
        self.assertEqual(place.files(), ["huelink-receiver/notes.txt"])
        os.remove(os.path.join(place.folder, "huelink-receiver", "notes.txt"))
        place.install()
        place.uninstall()
        self.assertIsNone(place.files())
        self.assertEqual(place.shortcuts(), {})


CERTIFICATE_PASSWORD = "throwaway password"


def throwaway_certificate(folder):
    """A self-signed code-signing certificate made in `folder`: (the
    certificate as PEM, to verify with; it and its key as PKCS#12 with
    CERTIFICATE_PASSWORD, to sign with)."""
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    pkcs12 = os.path.join(folder, "cert.p12")
    harness.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                 "-subj", "/CN=huelink release test", "-keyout", key, "-out", cert,
                 "-addext", "keyUsage=critical,digitalSignature", "-addext", "extendedKeyUsage=codeSigning"])
    harness.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", pkcs12,
                 "-passout", "pass:" + CERTIFICATE_PASSWORD])
    return cert, pkcs12


class Signing(unittest.TestCase):
    """tools/sign, which tools/release runs on huelink.exe, the uninstaller
    and the installer when given a certificate, on copies of the released
    programs, with a throwaway self-signed code-signing certificate."""

    PASSWORD = CERTIFICATE_PASSWORD

    def setUp(self):
        self.folder = scratch(self, "huelink-release-sign-")
        self.cert, self.pkcs12 = throwaway_certificate(self.folder)
        self.programs = {"huelink.exe": zip_files()["huelink.exe"]}
        with open(artifact(SETUP), "rb") as f:
            self.programs[SETUP] = f.read()
        for name, content in self.programs.items():
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(content)

    def sign(self, password):
        env = dict(os.environ, HUELINK_SIGN_PKCS12=self.pkcs12, HUELINK_SIGN_PASSWORD=password)
        env.pop("HUELINK_SIGN_TIMESTAMP_URL", None)
        return harness.run([os.path.join(_ROOT, "tools", "sign")] + [os.path.join(self.folder, n)
                                                                     for n in self.programs],
                           env=env, timeout=60, check=False)

    def verify(self, name):
        return harness.run(["osslsigncode", "verify", "-CAfile", self.cert, "-in", os.path.join(self.folder, name)],
                           timeout=60, check=False)

    def test_a_signature_that_verifies_and_covers_every_byte_of_the_program(self):
        signed = self.sign(self.PASSWORD)
        self.assertEqual(signed.returncode, 0, signed.stderr)
        for name in self.programs:
            with self.subTest(name=name):
                verified = self.verify(name)
                self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
                self.assertIn(b"Signature verification: ok", verified.stdout)
                self.assertRegex(verified.stdout.decode(), r"(?i)message digest algorithm\s*:\s*SHA256")
                # One byte changed in the program's middle, inside what the
                # signature covers.
                path = os.path.join(self.folder, name)
                with open(path, "r+b") as f:
                    f.seek(len(self.programs[name]) // 2)
                    byte = f.read(1)
                    f.seek(-1, os.SEEK_CUR)
                    f.write(bytes([byte[0] ^ 0xFF]))
                self.assertNotEqual(self.verify(name).returncode, 0, "a changed byte still verifies")

    def test_a_wrong_password_fails_and_leaves_the_programs_as_they_were(self):
        signed = self.sign("not the password")
        self.assertNotEqual(signed.returncode, 0)
        self.assertIn(b"could not sign", signed.stderr)
        for name, content in self.programs.items():
            with open(os.path.join(self.folder, name), "rb") as f:
                self.assertEqual(f.read(), content, name)


# The Windows build tools/release leaves, whose installer script
# tools/make-installer takes.
WINDOWS_BUILD = os.path.join(_ROOT, "build-dist-win")


class SignedInstaller(unittest.TestCase):
    """A release signed all through, as tools/release makes it with a
    certificate (a throwaway one here): the zip's programs signed by
    tools/sign, then tools/make-installer. Every program and library inside
    the installer, as 7-Zip unpacks it (the plug-ins the installer unpacks
    into %TEMP% included) verifies, and so does the installer."""

    def test_every_program_and_plug_in_inside_the_installer_is_signed(self):
        if not os.path.exists(os.path.join(WINDOWS_BUILD, "packaging", "huelink.nsi")):
            self.fail("no %s/packaging/huelink.nsi: run tools/release first" % WINDOWS_BUILD)
        folder = scratch(self, "huelink-release-signed-")
        cert, pkcs12 = throwaway_certificate(folder)
        env = dict(os.environ, HUELINK_SIGN_PKCS12=pkcs12, HUELINK_SIGN_PASSWORD=CERTIFICATE_PASSWORD)
        env.pop("HUELINK_SIGN_TIMESTAMP_URL", None)

        # The zip as a signed release holds it: huelink.exe signed.
        zip_path = os.path.join(folder, ZIP)
        with zipfile.ZipFile(artifact(ZIP)) as source, zipfile.ZipFile(zip_path, "w") as signed:
            for info in source.infolist():
                data = source.read(info)
                if info.filename.lower().endswith((".exe", ".com", ".dll")):
                    program = os.path.join(folder, "program")
                    with open(program, "wb") as f:
                        f.write(data)
                    harness.run([os.path.join(_ROOT, "tools", "sign"), program], env=env, timeout=60)
                    with open(program, "rb") as f:
                        data = f.read()
                signed.writestr(info, data)
        setup = os.path.join(folder, SETUP)
        made = harness.run([os.path.join(_ROOT, "tools", "make-installer"), WINDOWS_BUILD, zip_path, setup],
                           env=env, timeout=300, check=False)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)

        inside = os.path.join(folder, "inside")
        harness.run(["7z", "x", "-y", "-o" + inside, setup], timeout=120)
        binaries = sorted(os.path.relpath(os.path.join(d, f), inside) for d, _, names in os.walk(inside)
                          for f in names if f.lower().endswith((".exe", ".dll", ".com")))
        # What the pages load, and every program the zip holds.
        for name in ["$PLUGINSDIR/nsDialogs.dll", "uninstall.exe"] + [n for n in zip_files()
                                                                       if n.endswith((".exe", ".com"))]:
            self.assertIn(name, binaries)
        for name in binaries + [None]:
            path = setup if name is None else os.path.join(inside, name)
            with self.subTest(name=name or SETUP):
                verified = harness.run(["osslsigncode", "verify", "-CAfile", cert, "-in", path],
                                       timeout=60, check=False)
                self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
                self.assertIn(b"Signature verification: ok", verified.stdout)


def commit_time():
    """The time every file of the release is dated by: the caller's
    SOURCE_DATE_EPOCH, as tools/release takes it, else the commit's."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(harness.run(["git", "-C", _ROOT, "log", "-1", "--format=%ct"]).stdout)


def copy_of_the_sources(target):
    """The files git tracks in this tree, as they are now, copied to `target`."""
    listed = harness.run(["git", "-C", _ROOT, "ls-files", "-z"]).stdout.decode().split("\0")
    for name in filter(None, listed):
        source, copy = os.path.join(_ROOT, name), os.path.join(target, name)
        if not os.path.lexists(source):
            continue  # deleted, not yet committed
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        if os.path.islink(source):
            os.symlink(os.readlink(source), copy)
        else:
            shutil.copy2(source, copy)


class SameTwice(unittest.TestCase):
    """The release built again, at another time in another folder, gives the
    same bytes in every file; each archive lists its files in name order,
    owned by root and dated by the commit."""

    def test_a_second_build_in_another_folder_gives_the_same_files(self):
        sources = os.path.join(scratch(self, "huelink-release-again-"), "elsewhere")
        copy_of_the_sources(sources)
        log = os.path.join(sources, "release.log")
        with open(log, "wb") as out:
            env = dict(os.environ, SOURCE_DATE_EPOCH=str(commit_time()))
            status = subprocess.run([os.path.join(sources, "tools", "release")], cwd=sources, env=env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                    timeout=1800).returncode
        with open(log, "rb") as f:
            self.assertEqual(status, 0, f.read()[-4000:].decode(errors="replace"))
        again = os.path.join(sources, "dist")
        self.assertEqual(sorted(os.listdir(again)), sorted(os.listdir(DIST)))
        differing = []
        for name in sorted(os.listdir(DIST)):
            with open(artifact(name), "rb") as first, open(os.path.join(again, name), "rb") as second:
                if first.read() != second.read():
                    differing.append(name)
        self.assertEqual(differing, [], "built twice, these differ")

    def assert_listing(self, what, names, dates):
        self.assertEqual(names, sorted(names), "%s: not in name order" % what)
        self.assertEqual(set(dates), {commit_time()}, what)

    def test_archives_in_name_order_owned_by_root_dated_by_the_commit(self):
        for machine in LINUX:
            with self.subTest(machine.tarball), tarfile.open(artifact(machine.tarball)) as tar:
                members = tar.getmembers()
                self.assert_listing(machine.tarball, [m.name for m in members], [m.mtime for m in members])
                self.assertEqual({(m.uid, m.gid, m.uname, m.gname) for m in members}, {(0, 0, "", "")})
            with self.subTest(machine.deb):
                data = harness.run(["dpkg-deb", "--fsys-tarfile", artifact(machine.deb)]).stdout
                with tarfile.open(fileobj=io.BytesIO(data)) as tar:
                    members = tar.getmembers()
                    self.assert_listing(machine.deb, [m.name for m in members], [m.mtime for m in members])
                    self.assertEqual({(m.uid, m.gid) for m in members}, {(0, 0)})
        with zipfile.ZipFile(artifact(ZIP)) as z:
            entries = z.infolist()
        # A zip holds local times (UTC here), to two seconds.
        dates = {calendar.timegm(e.date_time + (0, 0, 0)) for e in entries}
        self.assertEqual(len(dates), 1, dates)
        self.assertLessEqual(abs(dates.pop() - commit_time()), 1)
        self.assertEqual(sorted(e.filename for e in entries), [e.filename for e in entries])


def main():
    global DIST
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--dist", default=DIST)
    args, rest = parser.parse_known_args()
    DIST = os.path.abspath(args.dist)
    missing = [n for n in PACKAGES + ["SHA256SUMS"] if not os.path.exists(artifact(n))]
    if missing:
        sys.exit("%s: no %s in %s; tools/release makes them" % (sys.argv[0], ", ".join(missing), DIST))
    needed = [m.emulator for m in LINUX if m.emulator]
    tools = [t for t in needed + ["wine", "Xvfb", "osslsigncode", "openssl", "7z"] if not shutil.which(t)]
    if tools:
        sys.exit("%s: no %s here; tools/setup --release-tests installs them" % (sys.argv[0], ", ".join(tools)))
    harness.end_on_signals()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
