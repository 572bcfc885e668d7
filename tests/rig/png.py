"""Reading the icons huelink draws: its PNG files, checked as they are read."""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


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
    """(width, height, rows of RGBA bytes, top row first) of an 8-bit RGBA
    PNG, checking the signature and every chunk's CRC, and undoing each
    row's filter."""
    if blob[:8] != PNG_SIGNATURE:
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
