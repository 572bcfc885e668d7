"""Reading the icons huelink draws: its PNG files, checked as they are read."""

import struct
import zlib


def png_image(blob):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG without
    filtering, checking the signature and every chunk's CRC."""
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
    rows = [raw[r * stride:(r + 1) * stride] for r in range(height)]
    if any(row[0] != 0 for row in rows):
        raise ValueError("a row with a filter")
    return width, height, [row[1:] for row in rows]
