"""Reading a Windows shortcut (.lnk, the Shell Link format) for what starting
it does: the program it runs, in which folder, with which icon.

    shell_link(blob)   {"target", "working_dir", "arguments", "icon", "icon_index"}

The target is the LinkInfo's local path (a program on a local drive); the
strings are those the link holds, "" where it holds none.
"""

import struct

_HEADER_SIZE = 0x4C
_HAS_ID_LIST, _HAS_LINK_INFO = 0x1, 0x2
# The optional strings, in the order they follow the LinkInfo.
_STRINGS = ((0x4, "name"), (0x8, "relative_path"), (0x10, "working_dir"), (0x20, "arguments"),
            (0x40, "icon"))
_IS_UNICODE = 0x80
_LOCAL_BASE_PATH = 0x1


def _c_string(blob, at):
    return blob[at:blob.index(b"\0", at)].decode("latin-1")


def _wide_string(blob, at):
    end = at
    while blob[end:end + 2] != b"\0\0":
        end += 2
    return blob[at:end].decode("utf-16-le")


def shell_link(blob):
    size, = struct.unpack_from("<I", blob, 0)
    if size != _HEADER_SIZE:
        raise ValueError("not a shell link (header size %#x)" % size)
    flags, = struct.unpack_from("<I", blob, 0x14)
    icon_index, = struct.unpack_from("<i", blob, 0x38)
    at = _HEADER_SIZE
    if flags & _HAS_ID_LIST:
        id_list_size, = struct.unpack_from("<H", blob, at)
        at += 2 + id_list_size
    target = ""
    if flags & _HAS_LINK_INFO:
        info_size, header_size, info_flags, _, base_at, _, suffix_at = struct.unpack_from("<7I", blob, at)
        if info_flags & _LOCAL_BASE_PATH and header_size >= 0x24:
            # The path also in UTF-16, beyond the system's code page.
            base_at, suffix_at = struct.unpack_from("<II", blob, at + 0x1C)
            target = _wide_string(blob, at + base_at) + _wide_string(blob, at + suffix_at)
        elif info_flags & _LOCAL_BASE_PATH:
            target = _c_string(blob, at + base_at) + _c_string(blob, at + suffix_at)
        at += info_size
    found = {"target": target, "icon_index": icon_index}
    for bit, name in _STRINGS:
        found[name] = ""
        if not flags & bit:
            continue
        count, = struct.unpack_from("<H", blob, at)
        at += 2
        if flags & _IS_UNICODE:
            text = blob[at:at + 2 * count].decode("utf-16-le")
            at += 2 * count
        else:
            text = blob[at:at + count].decode("latin-1")
            at += count
        # Wine counts a terminating NUL that Windows leaves out.
        found[name] = text.rstrip("\0")
    return found
