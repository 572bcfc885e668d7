"""The release packages in dist/ (made by tools/release), unpacked as a user
would and run end to end under Xvfb with openbox, a pseudo-terminal as the
board's serial port:

- the .deb, extracted with dpkg-deb -x into a scratch root, its
  usr/bin/huelink run from there with the user's settings in
  $XDG_CONFIG_HOME/huelink/ (huelink.ini and a com1 link to the pty);
- the tarball, unpacked with tar, its huelink run from its folder with a com1
  link beside it;
- the zip, unpacked into a folder whose name has a space and letters beyond
  ASCII, its huelink.exe run under Wine with COM3 mapped to the pty.

Each time: the whole colour field shows, a click sends exactly the colour's
R,G,B and a line feed, a key ends the program with status 0. Beside that, the
checksums and what the .deb holds.

    python3 tests/release/test_artifacts.py [--dist DIR]
"""

import argparse
import gzip
import hashlib
import os
import re
import struct
import subprocess
import sys
import time
import unittest
import zipfile

_HERE = os.path.dirname(os.path.abspath(__file__))
_ROOT = os.path.normpath(os.path.join(_HERE, "..", ".."))

# The rig is found through PYTHONPATH=tests, as for every end-to-end suite.
from rig import field_model as fm  # noqa: E402
from rig import harness  # noqa: E402
from rig.png import png_image  # noqa: E402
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
DEB = "huelink_%s_amd64.deb" % VERSION
TARBALL = "huelink-%s-linux-x86_64.tar.gz" % VERSION
ZIP = "huelink-%s-windows-x86_64.zip" % VERSION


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
# The sketch's README is for someone with a package; the commands that need
# a clone of the repository stand in a section of their own at its end.
SOURCE_TREE_SECTION = "\n## From the source tree\n"
SOURCE_TREE_WORDS = ("build/", "examples/arduino", "tools/")


def check_user_documents(test, readme, sketch_readme, topics):
    """The package's README (text) answers `topics` and is not the
    developers' README; the sketch's README (text) sends no one into the
    source tree before its section on it."""
    for topic in topics:
        test.assertIn(topic, readme)
    test.assertNotIn("tools/check", readme, "the developers' README")
    test.assertIn(SOURCE_TREE_SECTION, sketch_readme)
    for_users = sketch_readme.split(SOURCE_TREE_SECTION)[0]
    for word in SOURCE_TREE_WORDS:
        test.assertNotIn(word, for_users, "the sketch's README, before the source tree's section")


class Checksums(unittest.TestCase):
    def test_sha256sums_covers_the_three_packages_and_matches_them(self):
        with open(artifact("SHA256SUMS")) as f:
            listed = dict(reversed(line.split()) for line in f if line.strip())
        self.assertEqual(sorted(listed), sorted([DEB, TARBALL, ZIP]))
        for name, digest in listed.items():
            with open(artifact(name), "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest, name)


class DebianPackage(unittest.TestCase):
    def field(self, name):
        return harness.run(["dpkg-deb", "-f", artifact(DEB), name]).stdout.decode().strip()

    def extracted(self):
        root = scratch(self, "huelink-release-deb-")
        harness.run(["dpkg-deb", "-x", artifact(DEB), root])
        return root

    def test_control_fields_and_the_default_settings_as_a_conffile(self):
        self.assertEqual(self.field("Package"), "huelink")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), "amd64")
        # From the binary's own libraries: SDL2's runtime comes with it.
        self.assertIn("libsdl2-2.0-0", self.field("Depends"))
        control = scratch(self, "huelink-release-control-")
        harness.run(["dpkg-deb", "-e", artifact(DEB), control])
        with open(os.path.join(control, "conffiles")) as f:
            self.assertEqual(f.read().split(), ["/etc/huelink/huelink.ini"])

    def test_files_where_the_desktop_and_the_system_look_for_them(self):
        root = self.extracted()
        with open(os.path.join(root, "etc/huelink/huelink.ini"), "rb") as f:
            self.assertEqual(f.readline(), b"COM1:9600\n")
            # Below the line that is read: what it means, where a user's own goes.
            self.assertIn(b"~/.config/huelink/huelink.ini", f.read())
        self.assertTrue(os.access(os.path.join(root, "usr/bin/huelink"), os.X_OK))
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

    def test_a_readme_for_users_and_the_sketch_with_its_own(self):
        root = self.extracted()
        with gzip.open(os.path.join(root, "usr/share/doc/huelink/README.gz"), "rt") as f:
            readme = f.read()
        with open(os.path.join(root, "usr/share/doc/huelink/examples/huelink-receiver/README.md")) as f:
            sketch_readme = f.read()
        check_user_documents(self, readme, sketch_readme, README_TOPICS + LINUX_README_TOPICS)
        self.assertIn("/usr/share/doc/huelink/examples/huelink-receiver/", readme)

    def test_an_icon_of_each_size_opaque_inside_and_clear_at_the_corners(self):
        root = self.extracted()
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/huelink.png" % (size, size))
                with open(path, "rb") as f:
                    width, height, rows = png_image(f.read())
                self.assertEqual((width, height), (size, size))
                alpha = lambda x, y: rows[y][4 * x + 3]  # noqa: E731
                self.assertEqual([alpha(0, 0), alpha(size - 1, 0), alpha(0, size - 1),
                                  alpha(size - 1, size - 1)], [0, 0, 0, 0])
                self.assertEqual(alpha(size // 2, size // 2), 255)
                # The field's hue runs across: the top row is not one colour.
                top = rows[size // 8 + 1]
                colours = {bytes(top[4 * x:4 * x + 3]) for x in range(size // 8 + 1, size - size // 8 - 1)}
                self.assertGreater(len(colours), 2)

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
        _, program = run_program(self, [os.path.join(root, "usr/bin/huelink")], x.env, x,
                                 {"XDG_CONFIG_HOME": config, "HOME": home})
        pick_and_quit(self, x, program, port)


class PortableFolder(unittest.TestCase):
    def test_runs_from_where_it_is_unpacked_with_a_com1_link_beside_it(self):
        place = scratch(self, "huelink-release-tar-")
        harness.run(["tar", "xzf", artifact(TARBALL), "-C", place])
        self.assertEqual(os.listdir(place), ["huelink-%s" % VERSION])
        folder = os.path.join(place, "huelink-%s" % VERSION)
        self.assertEqual(sorted(os.listdir(folder)), ["README", "huelink", "huelink-receiver", "huelink.ini"])
        with open(os.path.join(folder, "README")) as f:
            readme = f.read()
        self.assertIn("libsdl2-2.0-0", readme)
        with open(os.path.join(folder, "huelink-receiver", "README.md")) as f:
            check_user_documents(self, readme, f.read(), README_TOPICS + LINUX_README_TOPICS)
        # What its README promises: SDL2 beside the C and C++ runtimes that
        # every system has, nothing more.
        dynamic = harness.run(["readelf", "-d", os.path.join(folder, "huelink")]).stdout.decode()
        needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic))
        self.assertLessEqual(needed, {"libSDL2-2.0.so.0", "libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2",
                                      "libstdc++.so.6", "libgcc_s.so.1"})
        self.assertIn("libSDL2-2.0.so.0", needed)
        port = fresh_port(self)
        os.symlink(port.slave_path, os.path.join(folder, "com1"))
        x = harness.XServer()
        self.addCleanup(x.close)
        _, program = run_program(self, [os.path.join(folder, "huelink")], x.env, x)
        pick_and_quit(self, x, program, port)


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
        self.assertEqual(sorted(os.listdir(folder)), ["README.txt", "huelink-receiver", "huelink.exe", "huelink.ini"])
        with open(os.path.join(folder, "huelink.ini"), "rb") as f:
            self.assertEqual(f.readline(), b"COM1:9600\r\n")
        with open(os.path.join(folder, "README.txt"), "rb") as f:
            readme = f.read()
        self.assertEqual(readme.count(b"\n"), readme.count(b"\r\n"), "README.txt: LF without CR")
        for topic in (b"Device Manager", b"CH340", b"Serial Monitor", b"Extract All", b"plain text",
                      b"SmartScreen"):
            self.assertIn(topic, readme)
        with open(os.path.join(folder, "huelink-receiver", "README.md"), encoding="utf-8") as f:
            check_user_documents(self, readme.decode(), f.read(), README_TOPICS)
        # Stripped: no symbol table left in the PE header.
        with open(os.path.join(folder, "huelink.exe"), "rb") as f:
            image = f.read(4096)
        pe, = struct.unpack_from("<I", image, 0x3C)
        self.assertEqual(image[pe:pe + 4], b"PE\0\0")
        symbols, = struct.unpack_from("<I", image, pe + 4 + 12)  # NumberOfSymbols
        self.assertEqual(symbols, 0, "huelink.exe still has a symbol table")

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


def main():
    global DIST
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--dist", default=DIST)
    args, rest = parser.parse_known_args()
    DIST = os.path.abspath(args.dist)
    missing = [n for n in (DEB, TARBALL, ZIP, "SHA256SUMS") if not os.path.exists(artifact(n))]
    if missing:
        sys.exit("%s: no %s in %s; tools/release makes them" % (sys.argv[0], ", ".join(missing), DIST))
    harness.end_on_signals()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
