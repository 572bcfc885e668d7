"""Reading the resources of a 64-bit Windows program (a PE32+ file) the way
the loader finds them: the resource directory named in the optional header,
three levels deep (type, name, language).

    resources(image)         {(type, name): bytes} of the first language each
    version_info(data)       the VS_VERSIONINFO tree of an RT_VERSION resource
    icon_group(found, name)  the images of an RT_GROUP_ICON resource
"""

import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

_PE32_PLUS = 0x20B
_RESOURCE_DIRECTORY = 2  # index among the optional header's data directories


class Sections:
    """Maps relative virtual addresses of `image` onto file offsets."""

    def __init__(self, image):
        self.image = image
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        if image[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", image, optional)[0]
        if magic != _PE32_PLUS:
            raise ValueError("not a 64-bit program (optional header magic %#x)" % magic)
        self.resource_rva, self.resource_size = struct.unpack_from(
            "<II", image, optional + 112 + 8 * _RESOURCE_DIRECTORY)
        table = optional + optional_size
        self.sections = [struct.unpack_from("<8sIIII", image, table + 40 * i) for i in range(count)]

    def offset(self, rva):
        for _, virtual_size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise ValueError("address %#x lies in no section" % rva)


def _entries(image, directory):
    """(id or name, offset, is_directory) of each entry of the resource
    directory at file offset `directory` (offsets relative to the section)."""
    named, numbered = struct.unpack_from("<12xHH", image, directory)
    for i in range(named + numbered):
        name, target = struct.unpack_from("<II", image, directory + 16 + 8 * i)
        yield name, target & 0x7FFFFFFF, bool(target & 0x80000000)


def resources(image):
    sections = Sections(image)
    if sections.resource_rva == 0:
        return {}
    root = sections.offset(sections.resource_rva)
    found = {}
    for kind, kind_at, kind_is_dir in _entries(image, root):
        if not kind_is_dir:
            continue
        for name, name_at, name_is_dir in _entries(image, root + kind_at):
            if not name_is_dir:
                continue
            languages = list(_entries(image, root + name_at))
            if not languages or languages[0][2]:
                continue
            rva, size = struct.unpack_from("<II", image, root + languages[0][1])
            start = sections.offset(rva)
            found[(kind, name)] = bytes(image[start:start + size])
    return found


def _align4(n):
    return (n + 3) & ~3


def _block(data, at):
    """One version block at `at`: (key, value bytes, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = _align4(key_end + 2)
    # Text values count UTF-16 units, binary ones bytes.
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_bytes]
    children = []
    child = _align4(value_at + value_bytes)
    while child < end:
        sub = _block(data, child)
        children.append(sub[:3])
        child = _align4(sub[3])
    return key, value, children, end


def version_info(data):
    """{"fixed": (file version, product version) as 4-tuples,
    "strings": {key: text} of every string table}."""
    key, value, children, _ = _block(data, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError("not a version resource: %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", value, 0)
    if signature != 0xFEEF04BD:
        raise ValueError("no VS_FIXEDFILEINFO")

    def parts(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for child_key, _, tables in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, entries in tables:
            for name, text, _ in entries:
                strings[name] = text.decode("utf-16-le").rstrip("\0")
    return {"fixed": (parts(file_ms, file_ls), parts(product_ms, product_ls)), "strings": strings}


def icon_group(found, name):
    """[(width, height, bits per pixel, image bytes)] of the icon group `name`
    in `found` (as resources() gives it), in the group's order. Each entry
    names its image, an RT_ICON resource, by number; a side of 0 means 256."""
    data = found[(RT_GROUP_ICON, name)]
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError("not an icon group: %r" % ((reserved, kind),))
    images = []
    for i in range(count):
        width, height, _, _, _, bits, size, number = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        image = found[(RT_ICON, number)]
        if len(image) != size:
            raise ValueError("icon %d: %d bytes, the group says %d" % (number, len(image), size))
        images.append((width or 256, height or 256, bits, image))
    return images
