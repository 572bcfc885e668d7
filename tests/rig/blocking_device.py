"""A device whose open blocks in the kernel for as long as the test likes.

Some serial devices block in the system's open for seconds or for good: a
Bluetooth port whose partner is away, a device whose driver hangs. This
stands in for one with a FUSE file system of the rig's own, spoken directly
over /dev/fuse (no library): it has one file, `port`, and it answers every
request but the open of that file, which it holds unanswered, so the
opener's open() call waits in the kernel exactly as on such a device
whose wait a signal can interrupt (a Bluetooth port's connect, say): a
signal to the waiting thread, such as the kill of its ending process, fails
the open with EINTR. (A driver that waits without letting even a kill
through holds any program that calls it; none can end before it returns.)
Mounting takes root (the tests run as root, as CI does).

    device = BlockingDevice()          # mounted in a fresh folder
    device.path                        # the file whose open blocks
    device.wait_opening()              # until a program's open() is held
    device.let_open()                  # answer the held open after all
    device.close()                     # a held open fails; unmounted
"""

import errno
import os
import stat
import struct
import subprocess
import threading

from rig import harness

FUSE_LOOKUP, FUSE_FORGET, FUSE_GETATTR, FUSE_OPEN, FUSE_RELEASE = 1, 2, 3, 14, 18
FUSE_INIT, FUSE_INTERRUPT, FUSE_BATCH_FORGET = 26, 36, 42
NO_REPLY = (FUSE_FORGET, FUSE_BATCH_FORGET)

IN_HEADER = struct.Struct("<IIQQIIIHH")  # len, opcode, unique, nodeid, uid, gid, pid, extlen, padding
OUT_HEADER = struct.Struct("<IiQ")       # len, error, unique
ATTR = struct.Struct("<QQQQQQIIIIIIIIII")  # ino, size, blocks, a/m/ctime, their ns, mode, nlink, uid, gid, rdev, blksize, flags

ROOT, PORT = 1, 2
PORT_NAME = b"port"


def attr(node):
    mode = (stat.S_IFDIR | 0o755) if node == ROOT else (stat.S_IFREG | 0o666)
    return ATTR.pack(node, 0, 0, 0, 0, 0, 0, 0, 0, mode, 2 if node == ROOT else 1, 0, 0, 0, 4096, 0)


class BlockingDevice:
    def __init__(self):
        self.folder = harness.temp_folder("huelink-blocking-")
        self.mountpoint = os.path.join(self.folder, "mnt")
        os.mkdir(self.mountpoint)
        self.path = os.path.join(self.mountpoint, PORT_NAME.decode())
        self._opening = threading.Condition()
        self._held = []  # unique ids of opens not answered
        self.fd = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
        try:
            mounted = subprocess.run(["mount", "-t", "fuse", "-o",
                                      "fd=%d,rootmode=40000,user_id=0,group_id=0,allow_other" % self.fd,
                                      "huelink-blocking", self.mountpoint],
                                     pass_fds=(self.fd,), capture_output=True, timeout=20)
            if mounted.returncode != 0:
                raise RuntimeError("cannot mount the blocking device (FUSE, which needs root): %s"
                                   % mounted.stderr.decode(errors="replace").strip())
        except BaseException:
            os.close(self.fd)
            harness.remove_folder(self.folder)
            raise
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _reply(self, unique, error=0, body=b""):
        try:
            os.write(self.fd, OUT_HEADER.pack(OUT_HEADER.size + len(body), -error, unique) + body)
        except OSError:
            pass  # the request was interrupted meanwhile, or the mount is going

    def _answer(self, opcode, unique, node, body):
        if opcode == FUSE_INIT:
            major, minor = struct.unpack_from("<II", body)
            # major, minor, max_readahead, flags, max_background,
            # congestion_threshold, max_write, time_gran, then fields left 0: 64 bytes.
            return self._reply(unique, body=struct.pack("<IIIIHHII", 7, minor, 0, 0, 16, 12, 65536, 1) + bytes(36))
        if opcode == FUSE_LOOKUP:
            if node != ROOT or body.rstrip(b"\0") != PORT_NAME:
                return self._reply(unique, errno.ENOENT)
            return self._reply(unique, body=struct.pack("<QQQQII", PORT, 0, 0, 0, 0, 0) + attr(PORT))
        if opcode == FUSE_GETATTR:
            return self._reply(unique, body=struct.pack("<QII", 0, 0, 0) + attr(node))
        if opcode == FUSE_OPEN and node == PORT:
            with self._opening:
                self._held.append(unique)
                self._opening.notify_all()
            return None
        if opcode == FUSE_OPEN:  # the folder
            return self._reply(unique, body=struct.pack("<QII", 0, 0, 0))
        if opcode == FUSE_RELEASE:
            return self._reply(unique)
        if opcode == FUSE_INTERRUPT:
            # A signal came to the opener (its process is ending, say): the
            # held open then fails with EINTR, as a driver's interruptible
            # wait would. This request itself gets no answer.
            interrupted = struct.unpack_from("<Q", body)[0]
            with self._opening:
                if interrupted not in self._held:
                    return None
                self._held.remove(interrupted)
            return self._reply(interrupted, errno.EINTR)
        return self._reply(unique, errno.ENOSYS)

    def _serve(self):
        while True:
            try:
                request = os.read(self.fd, 1 << 21)
            except OSError as e:
                if e.errno in (errno.EINTR, errno.ENOENT):
                    continue  # ENOENT: a request interrupted before it was read
                return  # ENODEV: unmounted
            length, opcode, unique, node = IN_HEADER.unpack_from(request)[:4]
            if opcode not in NO_REPLY:
                self._answer(opcode, unique, node, request[IN_HEADER.size:length])

    def wait_opening(self, timeout=harness.DEADLINE):
        """Waits until an open of `path` is held in the kernel."""
        with self._opening:
            if not self._opening.wait_for(lambda: self._held, timeout):
                raise harness.Timeout("no open of %s within %.1f s" % (self.path, timeout))

    def let_open(self):
        """Answers the held opens: they succeed."""
        with self._opening:
            held, self._held = self._held, []
        for unique in held:
            self._reply(unique, body=struct.pack("<QII", 0, 0, 0))

    def close(self):
        """Fails the opens still held, unmounts, and waits for the server to end."""
        with self._opening:
            held, self._held = self._held, []
        for unique in held:
            self._reply(unique, errno.ENODEV)
        # Once nothing uses it any more, the file system goes, and the
        # server's read ends with ENODEV.
        subprocess.run(["umount", "-l", self.mountpoint], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=20)
        self._thread.join(5)
        os.close(self.fd)
        harness.remove_folder(self.folder)
