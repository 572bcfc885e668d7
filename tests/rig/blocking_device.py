"""A device whose open blocks in the kernel for as long as the test likes.

Some serial devices block in the system's open for seconds or for good: a
Bluetooth port whose partner is away, a device whose driver hangs. This
stands in for one with a FUSE file system of the rig's own, spoken directly
over /dev/fuse (no library): it has one file, `port`, and it answers every
request but the open of that file, which it holds unanswered, so the
opener's open() call waits in the kernel exactly as on such a device
whose wait a signal can interrupt (a Bluetooth port's connect, say): a
signal to the waiting thread, such as the kill of its ending process, or
a stop and continue (SIGSTOP, SIGCONT), fails the open with EINTR. (A driver
that waits without letting even a kill through holds any program that calls
it; none can end before it returns.) Mounting takes root (the tests run as
root, as CI does).

    device = BlockingDevice()          # mounted in a fresh folder
    device.path                        # the file whose open blocks
    device.wait_opening()              # until a program's open() is held
    device.let_open()                  # answer the held open after all, and later ones
    device.close()                     # a held open fails; unmounted

A hung network or FUSE file system does the same to an ordinary file, in
its open or in its reads: `name` and `mount_name` name the file and the
folder it is mounted as (a settings file, "huelink.ini" in a folder
"huelink"), and hold="read" answers the open at once and holds each read
instead, until let_read() answers them with `content`. `opens` counts the
opens of the file so far (wait_opening(2): a second open is held).
"""

import errno
import os
import stat
import struct
import subprocess
import threading

from rig import harness

FUSE_LOOKUP, FUSE_FORGET, FUSE_GETATTR, FUSE_OPEN, FUSE_READ, FUSE_RELEASE = 1, 2, 3, 14, 15, 18
FUSE_INIT, FUSE_INTERRUPT, FUSE_BATCH_FORGET = 26, 36, 42
NO_REPLY = (FUSE_FORGET, FUSE_BATCH_FORGET)

IN_HEADER = struct.Struct("<IIQQIIIHH")  # len, opcode, unique, nodeid, uid, gid, pid, extlen, padding
OUT_HEADER = struct.Struct("<IiQ")       # len, error, unique
ATTR = struct.Struct("<QQQQQQIIIIIIIIII")  # ino, size, blocks, a/m/ctime, their ns, mode, nlink, uid, gid, rdev, blksize, flags

ROOT, PORT = 1, 2
FOPEN_DIRECT_IO = 1  # every read goes to the server, whatever size the file says it has
READ_IN = struct.Struct("<QQI")  # fh, offset, size


def attr(node, size=0):
    mode = (stat.S_IFDIR | 0o755) if node == ROOT else (stat.S_IFREG | 0o666)
    return ATTR.pack(node, size, 0, 0, 0, 0, 0, 0, 0, mode, 2 if node == ROOT else 1, 0, 0, 0, 4096, 0)


class BlockingDevice:
    def __init__(self, name="port", mount_name="mnt", hold="open", content=b""):
        assert hold in ("open", "read")
        self.folder = harness.temp_folder("huelink-blocking-")
        self.mountpoint = os.path.join(self.folder, mount_name)
        os.mkdir(self.mountpoint)
        self._name = name.encode()
        self.path = os.path.join(self.mountpoint, name)
        self._hold = hold
        self._content = content
        self.opens = 0
        self._opening = threading.Condition()
        self._held = []  # unique ids of opens (or reads) not answered
        self._reads = {}  # unique id of a held read: (offset, size)
        self._reads_let = False
        self._opens_let = False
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
            if node != ROOT or body.rstrip(b"\0") != self._name:
                return self._reply(unique, errno.ENOENT)
            return self._reply(unique, body=struct.pack("<QQQQII", PORT, 0, 0, 0, 0, 0) + self._attr(PORT))
        if opcode == FUSE_GETATTR:
            return self._reply(unique, body=struct.pack("<QII", 0, 0, 0) + self._attr(node))
        if opcode == FUSE_OPEN and node == PORT:
            with self._opening:
                self.opens += 1
                held = self._hold == "open" and not self._opens_let
                if held:
                    self._held.append(unique)
                self._opening.notify_all()
            if held:
                return None
            return self._reply(unique, body=struct.pack("<QII", 0, FOPEN_DIRECT_IO, 0))
        if opcode == FUSE_READ:
            offset, size = READ_IN.unpack_from(body)[1:]
            with self._opening:
                if self._hold == "read" and not self._reads_let:
                    self._held.append(unique)
                    self._reads[unique] = (offset, size)
                    self._opening.notify_all()
                    return None
            return self._reply(unique, body=self._content[offset:offset + size])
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
                self._reads.pop(interrupted, None)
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

    def _attr(self, node):
        return attr(node, len(self._content) if node == PORT else 0)

    def wait_opening(self, count=1, timeout=harness.DEADLINE):
        """Waits until the `count`th open of `path` has come and an open (or,
        with hold="read", a read) is held in the kernel."""
        with self._opening:
            if not self._opening.wait_for(lambda: self._held and self.opens >= count, timeout):
                raise harness.Timeout("no %s held on %s after %d open(s) within %.1f s"
                                      % (self._hold, self.path, count, timeout))

    def let_read(self):
        """Answers the held reads with `content`, and every read from now on."""
        with self._opening:
            held, self._held, self._reads_let = self._held, [], True
            reads, self._reads = self._reads, {}
        for unique in held:
            offset, size = reads[unique]
            self._reply(unique, body=self._content[offset:offset + size])

    def let_open(self):
        """Answers the held opens, and every open from now on: they succeed."""
        with self._opening:
            held, self._held, self._opens_let = self._held, [], True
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
