"""The release packages in dist/ (made by tools/release), unpacked as a user
would and run end to end under Xvfb with openbox, a pseudo-terminal as the
board's serial port:

- each .deb (PC, arm64, armhf), extracted with dpkg-deb -x into a scratch root,
  its usr/bin/huelink run from there with the user's settings in
  $XDG_CONFIG_HOME/huelink/ (huelink.ini and a com1 link to the pty);
- each tarball, unpacked with tar, its huelink run from its folder with a
  com1 link beside it;
- the zip, unpacked into a folder whose name has a space and letters beyond
  ASCII, its huelink.exe run under Wine with COM3 mapped to the pty.

The Arm programs (arm64 and armhf) run under qemu's user-mode emulator with
the Arm libraries of the multiarch folders (an emulated X client of the
same Xvfb). Each time:
the whole colour field shows, a click sends exactly the colour's R,G,B and a
line feed, a key ends the program with status 0. Beside that, the checksums,
what the .debs hold, and the release built a second time (tools/release in a
copy of the sources elsewhere, about a minute) giving the same bytes.
tools/setup --release-tests installs what it needs.

    python3 tests/release/test_artifacts.py [--dist DIR]
"""

import argparse
import atexit
import calendar
import hashlib
import io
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
import zlib

_HERE = os.path.dirname(os.path.abspath(__file__))
_ROOT = os.path.normpath(os.path.join(_HERE, "..", ".."))

# The rig is found through PYTHONPATH=tests, as for every end-to-end suite.
from rig import field_model as fm  # noqa: E402
from rig import harness  # noqa: E402
from windows import wine_rig  # noqa: E402

DIST = os.path.join(_ROOT, "dist")

# Generous: a Release build is quick, but Wine on a loaded machine is not.
FIELD_DEADLINE = 60.0

# Where the test clicks, and what the port must then receive.
PICK = (300, 100)

ICON_SIZES = (16, 32, 48, 64, 128, 256)

# Tracked as the rig tracks its own, so that an interrupted run still ends
# and removes them.
_mkdtemp, _rmtree, _track = harness.temp_folder, harness.remove_folder, harness.track


def project_version():
    with open(os.path.join(_ROOT, "CMakeLists.txt")) as f:
        match = re.search(r"project\(huelink VERSION ([0-9.]+)", f.read())
    return match.group(1)


VERSION = project_version()
ZIP = "huelink-%s-windows-x86_64.zip" % VERSION


class Linux:
    """One Linux machine the packages are made for: Debian's name for it,
    the tarball's, the program's dynamic loader, the machine readelf names,
    and, for an Arm one, the triple of Debian's cross compiler for it and
    the qemu user-mode emulator that runs its programs here, taking their
    libraries from the multiarch folders."""

    def __init__(self, debian, tarball, loader, machine, triple=None, emulator=None):
        self.debian, self.loader, self.machine = debian, loader, machine
        self.triple, self.emulator = triple, emulator
        self.deb = "huelink_%s_%s.deb" % (VERSION, debian)
        self.tarball_machine = tarball
        self.tarball = "huelink-%s-linux-%s.tar.gz" % (VERSION, tarball)
        self._preload = None

    def termios2_preload(self):
        """termios2_preload.c built for this machine, once: the terminal
        calls that Debian 12's qemu lacks and every kernel has (see there)."""
        if self._preload is None:
            folder = _mkdtemp("huelink-release-preload-")
            atexit.register(_rmtree, folder)
            library = os.path.join(folder, "termios2_preload.so")
            harness.run([self.triple + "-gcc", "-shared", "-fPIC", "-O2", "-o", library,
                         os.path.join(_HERE, "termios2_preload.c")], timeout=120)
            self._preload = library
        return self._preload

    def command(self, program):
        if not self.emulator:
            return [program]
        return [self.emulator, "-E", "LD_PRELOAD=" + self.termios2_preload(), program]


PC = Linux("amd64", "x86_64", "ld-linux-x86-64.so.2", "Advanced Micro Devices X86-64")
ARM64 = Linux("arm64", "arm64", "ld-linux-aarch64.so.1", "AArch64", "aarch64-linux-gnu", "qemu-aarch64-static")
ARMHF = Linux("armhf", "armhf", "ld-linux-armhf.so.3", "ARM", "arm-linux-gnueabihf", "qemu-arm-static")
LINUX = (PC, ARM64, ARMHF)
PACKAGES = sorted([m.deb for m in LINUX] + [m.tarball for m in LINUX] + [ZIP])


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


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def _unfiltered(kind, row, above):
    """One scanline of 4-byte pixels with its filter `kind` undone."""
    out = bytearray(len(row))
    for i, value in enumerate(row):
        left = out[i - 4] if i >= 4 else 0
        up = above[i]
        upper_left = above[i - 4] if i >= 4 else 0
        if kind == 0:
            guess = 0
        elif kind == 1:
            guess = left
        elif kind == 2:
            guess = up
        elif kind == 3:
            guess = (left + up) // 2
        elif kind == 4:
            guess = _paeth(left, up, upper_left)
        else:
            raise ValueError("unknown filter type %d" % kind)
        out[i] = (value + guess) & 0xFF
    return bytes(out)


def png_image(blob):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG, checking the
    signature and every chunk's CRC, and undoing each row's filter."""
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, chunks = 8, []
    while pos < len(blob):
        length, = struct.unpack_from(">I", blob, pos)
        kind = blob[pos + 4:pos + 8]
        data = blob[pos + 8:pos + 8 + length]
        crc, = struct.unpack_from(">I", blob, pos + 8 + length)
        if zlib.crc32(kind + data) != crc:
            raise ValueError("bad CRC in the %r chunk" % kind)
        chunks.append((kind, data))
        pos += 12 + length
    if chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        raise ValueError("chunks out of order: %r" % [k for k, _ in chunks])
    width, height, depth, colour_type = struct.unpack_from(">IIBB", chunks[0][1])
    if (depth, colour_type) != (8, 6):
        raise ValueError("not 8-bit RGBA: depth %d, colour type %d" % (depth, colour_type))
    raw = zlib.decompress(b"".join(d for k, d in chunks if k == b"IDAT"))
    stride = 1 + 4 * width
    if len(raw) != stride * height:
        raise ValueError("%d bytes of image data for %dx%d" % (len(raw), width, height))
    rows, above = [], bytes(4 * width)
    for r in range(height):
        line = raw[r * stride:(r + 1) * stride]
        above = _unfiltered(line[0], line[1:], above)
        rows.append(above)
    return width, height, rows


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
                     "usr/share/doc/huelink/README.md",
                     "usr/share/doc/huelink/examples/huelink-receiver/huelink-receiver.ino"):
            self.assertTrue(os.path.isfile(os.path.join(root, path)), path)
        desktop = os.listdir(os.path.join(root, "usr/share/applications"))
        self.assertEqual(len(desktop), 1, desktop)
        with open(os.path.join(root, "usr/share/applications", desktop[0])) as f:
            entry = f.read()
        self.assertRegex(entry, r"(?m)^Exec=huelink$")
        self.assertRegex(entry, r"(?m)^Icon=huelink$")
        app_id = desktop[0][:-len(".desktop")]
        with open(os.path.join(root, "usr/share/metainfo", app_id + ".metainfo.xml")) as f:
            metainfo = f.read()
        self.assertIn('<release version="%s"' % VERSION, metainfo)
        self.assertIn("<launchable type=\"desktop-id\">%s</launchable>" % desktop[0], metainfo)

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
        # What its README promises: SDL2 beside the C and C++ runtimes that
        # every system has, nothing more.
        machine, needed = elf_facts(os.path.join(folder, "huelink"))
        self.assertEqual(machine, self.MACHINE.machine)
        self.assertLessEqual(needed, {"libSDL2-2.0.so.0", "libc.so.6", "libm.so.6", self.MACHINE.loader,
                                      "libstdc++.so.6", "libgcc_s.so.1"})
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
                         ["LICENSE.txt", "README.txt", "huelink-receiver", "huelink.exe", "huelink.ini"])
        with open(os.path.join(folder, "LICENSE.txt"), "rb") as f:
            self.assertEqual(f.read(), source_license().replace(b"\n", b"\r\n"))
        with open(os.path.join(folder, "huelink.ini"), "rb") as f:
            self.assertEqual(f.readline(), b"COM1:9600\r\n")
        with open(os.path.join(folder, "README.txt"), "rb") as f:
            readme = f.read()
        self.assertEqual(readme.count(b"\n"), readme.count(b"\r\n"), "README.txt: LF without CR")
        for topic in (b"Device Manager", b"CH340", b"Serial Monitor", b"Extract All", b"plain text",
                      b"SmartScreen"):
            self.assertIn(topic, readme)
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
    needed = [m.emulator for m in LINUX if m.emulator] + [m.triple + "-gcc" for m in LINUX if m.triple]
    tools = [t for t in needed + ["wine", "Xvfb"] if not shutil.which(t)]
    if tools:
        sys.exit("%s: no %s here; tools/setup --release-tests installs them" % (sys.argv[0], ", ".join(tools)))
    harness.end_on_signals()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
