"""The release packages in dist/ (made by tools/release), unpacked as a user
would and run end to end under Xvfb with openbox, a pseudo-terminal as the
board's serial port:

- the .deb, extracted with dpkg-deb -x into a scratch root, its
  usr/bin/huelink run from there with the user's settings in
  $XDG_CONFIG_HOME/huelink/ (huelink.ini and a com1 link to the pty);
- the tarball, unpacked with tar, its huelink run from its folder with a com1
  link beside it;
- the zip, unpacked into a folder whose name has a space and letters beyond
  ASCII, its huelink.exe run under Wine with COM3 mapped to the pty;
- the installer, run silently in a fresh Wine prefix: its files, Start-menu
  shortcut and entry in the list of installed apps, the program started as
  its shortcut says, an install over it, and the silent uninstall.

Each time: the whole colour field shows, a click sends exactly the colour's
R,G,B and a line feed, a key ends the program with status 0. Beside that, the
checksums, what the .deb holds, the icon inside huelink.exe, and tools/sign
on copies of the Windows programs with a certificate made for the test.

    python3 tests/release/test_artifacts.py [--dist DIR]
"""

import argparse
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
from rig.project import project_facts, project_version  # noqa: E402
from windows import pe_resources, shell_link, wine_rig  # noqa: E402
from windows.icon_images import icon_image, png_image  # noqa: E402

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
DEB = "huelink_%s_amd64.deb" % VERSION
TARBALL = "huelink-%s-linux-x86_64.tar.gz" % VERSION
ZIP = "huelink-%s-windows-x86_64.zip" % VERSION
SETUP = "huelink-%s-windows-x86_64-setup.exe" % VERSION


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


class Checksums(unittest.TestCase):
    def test_sha256sums_covers_every_package_and_matches_them(self):
        with open(artifact("SHA256SUMS")) as f:
            listed = dict(reversed(line.split()) for line in f if line.strip())
        self.assertEqual(sorted(listed), sorted([DEB, TARBALL, ZIP, SETUP]))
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
        self.assertTrue(os.access(os.path.join(root, "usr/bin/huelink"), os.X_OK))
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
            self.assertIn("libsdl2-2.0-0", f.read())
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
                      b"SmartScreen", b"Smart App Control", b"Unblock", SETUP.encode()):
            self.assertIn(topic, readme)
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


def deb_icons(test):
    """{size: RGBA rows} of the .deb's icons."""
    root = scratch(test, "huelink-release-deb-icons-")
    harness.run(["dpkg-deb", "-x", artifact(DEB), root])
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
INSTALLED = ["README.txt", "huelink-receiver/README.md", "huelink-receiver/huelink-receiver.ino", "huelink.exe",
             "huelink.ini", "uninstall.exe"]

# Wine's uninstaller copy in %TEMP% works on after the command returns.
UNINSTALL_DEADLINE = 60.0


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
        self.shortcut = os.path.join(home, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                     "huelink.lnk")

    def wine(self, *args, check=True, timeout=120):
        return harness.run(["wine", *args], env=self.env, timeout=timeout, check=check)

    def windows_path(self, path):
        return self.wine("winepath", "-w", path).stdout.decode().strip()

    def unix_path(self, path):
        return self.wine("winepath", "-u", path).stdout.decode().strip()

    def install(self):
        self.wine(artifact(SETUP), "/S")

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

    def uninstall(self):
        """Runs the entry's quiet uninstall command and waits for the
        uninstaller to be gone with the entry."""
        command = self.entry()["QuietUninstallString"][1]
        program, arguments = re.fullmatch(r'"([^"]+)"\s*(.*)', command).groups()
        self.wine(program, *arguments.split())
        uninstaller = os.path.join(self.folder, "uninstall.exe")
        harness.wait_until(lambda: not os.path.exists(uninstaller) and self.entry() is None, UNINSTALL_DEADLINE,
                           "the uninstaller to finish")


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
        with open(place.shortcut, "rb") as f:
            link = shell_link.shell_link(f.read())
        self.assertEqual((link["target"], link["working_dir"], link["arguments"]), (program, folder, ""))
        self.assertEqual((link["icon"], link["icon_index"]), (program, 0))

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
            "QuietUninstallString": uninstaller + " /S",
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
        self.assertFalse(os.path.exists(place.shortcut))
        self.assertIsNone(place.entry())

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
        self.assertFalse(os.path.exists(place.shortcut))


class Signing(unittest.TestCase):
    """tools/sign, which tools/release runs on huelink.exe, the uninstaller
    and the installer when given a certificate, on copies of the released
    programs, with a throwaway self-signed code-signing certificate."""

    PASSWORD = "throwaway password"

    def setUp(self):
        self.folder = scratch(self, "huelink-release-sign-")
        self.cert = os.path.join(self.folder, "cert.pem")
        key = os.path.join(self.folder, "key.pem")
        self.pkcs12 = os.path.join(self.folder, "cert.p12")
        harness.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                     "-subj", "/CN=huelink release test", "-keyout", key, "-out", self.cert,
                     "-addext", "keyUsage=critical,digitalSignature", "-addext", "extendedKeyUsage=codeSigning"])
        harness.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", self.cert, "-out", self.pkcs12,
                     "-passout", "pass:" + self.PASSWORD])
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


def main():
    global DIST
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--dist", default=DIST)
    args, rest = parser.parse_known_args()
    DIST = os.path.abspath(args.dist)
    missing = [n for n in (DEB, TARBALL, ZIP, SETUP, "SHA256SUMS") if not os.path.exists(artifact(n))]
    if missing:
        sys.exit("%s: no %s in %s; tools/release makes them" % (sys.argv[0], ", ".join(missing), DIST))
    harness.end_on_signals()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
