"""Running huelink.exe under Wine for the end-to-end tests, on top of the
Linux rig (rig.harness): the same X server, window manager, input,
pixel read-back and pseudo-terminal ports; only the program runs in Wine.

- WinePrefix: a throwaway Wine prefix with a persistent wineserver of its own
  (its log in a file, so a closing pty's dump never floods the test output),
  warmed once with wineboot, so that each start of the program is quick.
  COM ports are symlinks in the prefix's dosdevices folder: map_port(3, path)
  makes COM3 the device at `path` (a pty's slave side).
- WineProgram: huelink.exe in a fresh folder with its huelink.ini, started
  with `wine`; a harness.Program.

The prefix, the X server and openbox are made once per test module (Wine's
desktop process stays attached to the first X server it met), each program
once per test.
"""

import os
import subprocess

from rig import harness

WINE_ENV = {
    "WINEDEBUG": "-all",                  # no debug channels, no wine32 hint
    "WINEDLLOVERRIDES": "mscoree,mshtml=",  # no Mono or Gecko install prompts
    "WINEARCH": "win64",
    # Wine spells Windows file names in the locale's character set on Linux:
    # UTF-8, so that a name beyond ASCII can be made at all.
    "LC_ALL": "C.UTF-8",
}

# Creating a prefix takes 5 to 20 s; a loaded CI machine may take longer.
PREFIX_DEADLINE = 180.0


class WinePrefix:
    """`display_env`: the environment of the X server that Wine's desktop
    process (started by wineboot, living as long as the wineserver) attaches
    to; every program in this prefix must use the same one."""

    def __init__(self, display_env):
        self.path = harness.temp_folder("huelink-wine-")
        self.log_path = self.path + ".wineserver.log"
        self.env = dict(WINE_ENV, WINEPREFIX=self.path)
        self.display_env = dict(display_env)
        self._log = open(self.log_path, "wb")
        self.server = None
        try:
            # In the foreground (-f) so that it is our child and we can end
            # it; persistent (-p) so that it does not exit between programs.
            self.server = harness.track(subprocess.Popen(
                ["wineserver", "-f", "-p"], env=self._merged(), stdin=subprocess.DEVNULL,
                stdout=self._log, stderr=self._log, start_new_session=True))
            # Its output goes to the log, never to a pipe: the services it
            # starts live on with the server and would keep a pipe open.
            boot = harness.track(subprocess.Popen(["wineboot", "-i"], env=self._merged(), stdin=subprocess.DEVNULL,
                                                  stdout=self._log, stderr=self._log))
            try:
                status = boot.wait(PREFIX_DEADLINE)
            except subprocess.TimeoutExpired:
                harness.stop_process(boot)
                raise harness.Timeout("wineboot did not finish within %.0f s" % PREFIX_DEADLINE) from None
            if status != 0:
                raise RuntimeError("wineboot failed (%d); see %s" % (status, self.log_path))
        except BaseException:
            self.close()
            raise

    def _merged(self, extra=None):
        env = dict(self.display_env)
        env.update(self.env)
        env.update(extra or {})
        return env

    def dosdevice(self, name):
        return os.path.join(self.path, "dosdevices", name)

    def map_port(self, number, target):
        """Makes COM<number> the device at `target`, replacing any mapping."""
        self.unmap_port(number)
        os.symlink(target, self.dosdevice("com%d" % number))

    def unmap_port(self, number):
        link = self.dosdevice("com%d" % number)
        if os.path.lexists(link):
            os.remove(link)

    def close(self):
        if self.server is not None and self.server.poll() is None:
            subprocess.run(["wineserver", "-k"], env=self._merged(), timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            harness.stop_process(self.server, grace=10.0)
        self._log.close()
        harness.remove_folder(self.path)
        try:
            os.remove(self.log_path)
        except OSError:
            pass


class WineProgram(harness.Program):
    """huelink.exe as `name` in a fresh folder with `ini` (bytes, or None for
    no settings file) and `files` as harness.Program takes them, started
    under Wine in `prefix` on the X server whose environment is `env`; in
    `subfolder` of the fresh folder when given; `args` and `stdout_fd` as
    harness.Program takes them."""

    def __init__(self, prefix, env, program=None, ini=b"COM3:9600\n", name="huelink.exe", subfolder=None,
                 files=None, args=(), stdout_fd=None):
        super().__init__(env, program=program, ini=ini, name=name, files=files, extra_env=prefix.env,
                         subfolder=subfolder, launcher=["wine"], args=args, stdout_fd=stdout_fd)
